/*
 * Loads a library at run time and looks up its functions by name, keeping the first failure as the
 * text that ok() tests.
 */
#include "platform/services/SharedLibrary.h"

#include <dlfcn.h>

namespace vr {

namespace {

std::string LoaderError() {
    const char* why = dlerror();
    return why ? why : "no reason given";
}

}  // namespace

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = "the library " + soname_ + " cannot be loaded: " + LoaderError();
}

void* SharedLibrary::Find(const char* name) {
    if (!handle_) return nullptr;
    // Clears any older loader error, so that LoaderError below tells why this lookup failed.
    dlerror();
    void* found = dlsym(handle_, name);
    if (!found && error_.empty()) error_ = "the library " + soname_ + " has no " + name + ": " + LoaderError();
    return found;
}

}  // namespace vr
