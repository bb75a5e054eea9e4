#include "jobs/job_host.h"

#include "base/translation.h"

std::string CompletionQuestion(const std::string& done, const std::string& path)
{
    return Tr("%s，文件保存为：\r%s\r\r要打开文件所在目录吗？", done, path);
}
