#include "jobs/job_host.h"

std::string CompletionQuestion(const std::string& done, const std::string& path)
{
    return done + "，文件保存为：\r" + path + "\r\r要打开文件所在目录吗？";
}
