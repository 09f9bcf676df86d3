#include "text/shared_library.h"

#include <dlfcn.h>

namespace tavrin::text {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> sonames) {
    std::string reasons;
    for (const char* soname : sonames) {
        if (name_.empty()) name_ = soname;
        // RTLD_LOCAL keeps its symbols out of the global scope; RTLD_NOW finds a broken install here, once.
        handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            name_ = soname;
            return;
        }
        const char* why = dlerror();
        if (!reasons.empty()) reasons += "; ";
        reasons += why != nullptr ? why : soname;
    }
    error_ = "无法加载 " + name_ + "（" + reasons + "）";
}

void* SharedLibrary::symbol(const char* name) {
    if (handle_ == nullptr) return nullptr;
    dlerror();
    void* found = dlsym(handle_, name);
    if (found == nullptr && error_.empty()) {
        error_ = name_ + " 中没有 " + name + "（库的版本太旧？）";
    }
    return found;
}

}  // namespace tavrin::text
