#pragma once
// A system library opened the first time a facility needs it, not when the program starts.
// libcurl and libarchive (with the TLS, LDAP, SSH, XML and compression libraries they pull in)
// would otherwise be mapped into every run, about 7 MB resident, though a headless simulation
// never downloads or opens a bundle.
//
// Usage: one function-local static per library (opened once, by whichever thread comes first,
// and never closed), then Bind each call by name. When the library or one of the names is missing,
// ok() is false and error() says which; the facility reports that as its own failure.

#include <string>

namespace vr {

class SharedLibrary {
public:
    // `soname` as the dynamic loader knows it ("libcurl.so.4").
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Sets `call` to the library's function `name` (null, with error() set, when it is missing).
    template <typename F>
    void Bind(F& call, const char* name) {
        call = reinterpret_cast<F>(Find(name));
    }

private:
    void* Find(const char* name);
    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace vr
