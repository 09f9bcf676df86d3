/*
 * Maps errno values to fixed Chinese reason texts through one switch, and any value it does not
 * list falls back to "系统错误 N". The error_code overload sends the system and generic categories
 * through that switch and leaves every other category to its own message(). writeFailureText
 * builds the write-failure line around one of those reasons.
 */
#include "text/system_error.h"

#include <cerrno>

namespace tavrin::text {

std::string systemErrorText(int errnum) {
    switch (errnum) {
        case ENOENT:
            return "没有那个文件或目录";
        case EACCES:
            return "权限不够";
        case EPERM:
            return "不允许的操作";
        case EEXIST:
            return "文件已存在";
        case ENOTDIR:
            return "不是目录";
        case EISDIR:
            return "是一个目录";
        case ENOTEMPTY:
            return "目录不是空的";
        case ENOSPC:
            return "磁盘空间不足";
        case EDQUOT:
            return "超出磁盘配额";
        case EROFS:
            return "只读文件系统";
        case EIO:
            return "输入/输出错误";
        case ENAMETOOLONG:
            return "文件名太长";
        case ELOOP:
            return "符号链接的层数过多";
        case EMFILE:
        // EMFILE is the per-process limit and ENFILE the system-wide one; both read the same to
        // the user.
        case ENFILE:
            return "打开的文件过多";
        case ENOMEM:
            return "内存不足";
        case EXDEV:
            return "不能跨文件系统移动";
        case EBUSY:
            return "设备或资源忙";
        case EFBIG:
            return "文件太大";
        case EINVAL:
            return "无效的参数";
        case ETXTBSY:
            return "文本文件忙";
        case EAGAIN:
            return "资源暂时不可用";
        case EINTR:
            return "被中断的系统调用";
        case ETIMEDOUT:
            return "连接超时";
        case ECONNREFUSED:
            return "连接被拒绝";
        case ENETUNREACH:
            return "网络不可达";
        case EHOSTUNREACH:
            return "没有到主机的路由";
        default:
            // Example: 9999 gives "系统错误 9999"; 0 also lands here, because no case lists it.
            return "系统错误 " + std::to_string(errnum);
    }
}

std::string systemErrorText(const std::error_code& ec) {
    // Only these two categories carry errno values, so only they can go through the switch. A
    // value from any other category means something else and would map to the wrong text.
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return systemErrorText(ec.value());
    return ec.message();
}

std::string writeFailureText(const std::filesystem::path& file, int errnum) {
    return "写入失败：" + file.string() + "（" +
           (errnum == EDQUOT ? "磁盘空间不足" : systemErrorText(errnum)) + "）";
}

}  // namespace tavrin::text
