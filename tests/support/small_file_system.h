// A file system of 64 KiB of its own, to fill up: a tmpfs mounted on a new
// folder, which takes root. Where it cannot be mounted, Why() says why.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hensai::testing {

class SmallFileSystem {
public:
    SmallFileSystem()
    {
        char folder[] = "/tmp/hensai-small-fs-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            why_ = std::string("no folder to mount on: ") + std::strerror(errno);
            return;
        }
        path_ = folder;
        if (::geteuid() != 0) {
            why_ = "mounting a 64 KiB tmpfs takes root";
            return;
        }
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            why_ = std::string("tmpfs not mounted: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount(path_.c_str());
        if (!path_.empty())
            ::rmdir(path_.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace hensai::testing
