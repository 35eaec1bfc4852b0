/*
 * Gives the test process a mount namespace of its own and mounts size-limited tmpfs filesystems on
 * folders inside it, for tests that need a small disk.
 */
#include "privatemounts.h"

#include <QFile>

#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kesp::test {

namespace {

bool writeText(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

} // namespace

bool enterPrivateMounts()
{
    // Without the privilege for a plain mount namespace, a user namespace is created along with
    // it, mapping only the caller's own uid and gid onto themselves.
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // An unprivileged process must deny setgroups before it may write gid_map; the result of
        // this write is not checked.
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    // Made private recursively, so that mounts made afterwards stay out of the parent namespace.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountSmallDisk(const QString &folder, qint64 kib)
{
    // For example, kib 512 gives the options "size=512k,mode=0700".
    const QByteArray options = QStringLiteral("size=%1k,mode=0700").arg(kib).toUtf8();
    return ::mount("kesp-test",
                   QFile::encodeName(folder).constData(),
                   "tmpfs",
                   0,
                   options.constData()) == 0;
}

// MNT_DETACH takes the mount away even while files in it are still open.
void unmountSmallDisk(const QString &folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

} // namespace kesp::test
