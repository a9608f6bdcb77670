/*
 * Hands the text of protobuf's log messages to LogLine, dropping the level, source file and line
 * number that come with it.
 */
#include "core/models/message_log.h"

#include "core/platform/log.h"

#include <google/protobuf/stubs/logging.h>

#include <string>

namespace QL50 {
namespace {

void ForwardToLog(google::protobuf::LogLevel, const char*, int, const std::string& message)
{
    LogLine(str(message.c_str()));
}

} // namespace

void InstallMessageLogHandler()
{
    google::protobuf::SetLogHandler(&ForwardToLog);
}

} // namespace QL50
