#pragma once
// Why a system call failed, in Chinese like the rest of the program's messages (the C library's own texts
// are English under the usual C or English locale).

#include <filesystem>
#include <string>
#include <system_error>

namespace tavrin::text {

// The reason for errno value `errnum`; an unusual one reads "系统错误 N".
std::string systemErrorText(int errnum);
// The same for a std::error_code of the system or generic category; others give their own message.
std::string systemErrorText(const std::error_code& ec);

// The message for a file that could not be written: "写入失败：FILE（磁盘空间不足）" for a full disk or
// quota, the reason of `errnum` otherwise.
std::string writeFailureText(const std::filesystem::path& file, int errnum);

}  // namespace tavrin::text
