#include "jobs/job_host.h"

#include "base/translation.h"
#include "engine/engine.h"

std::string CompletionQuestion(const std::string& done, const std::string& path)
{
    return Tr("%s，文件保存为：\r%s\r\r要打开文件所在目录吗？", done, path);
}

void CancelJob()
{
    // Every encoder: while a job runs, the windows that start the others
    // wait.
    zv::engine::encodeAbortAll();
    throw TJobCancelled();
}
