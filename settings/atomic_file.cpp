#include "settings/atomic_file.h"

#include "data/error.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &fileName, const QString &why) {
  throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, why));
}

[[noreturn]] void fail(const QString &fileName, int error) {
  fail(fileName, QString::fromLocal8Bit(std::strerror(error)));
}

// A file whose permissions forbid writing: renaming a new file over it would succeed as long as
// the folder is writable (and root may write anything), so its mode is asked first. A file
// without any write permission is read-only even for root, as an administrator means it.
bool isReadOnly(const QByteArray &path, const struct stat &status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path, W_OK) != 0;
}

bool writeAll(int fd, const QByteArray &bytes) {
  const char *data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    left -= n;
  }
  return true;
}

// The file a name stands for, with symbolic links followed (also a link to a missing file).
QString resolvedTarget(const QString &fileName) {
  QString target = fileName;
  for (int depth = 0; depth < 16; ++depth) {
    const QFileInfo info(target);
    if (!info.isSymLink())
      break;
    target = info.symLinkTarget();
  }
  return target;
}

mode_t umaskValue() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

} // namespace

void WriteFileAtomically(const QString &fileName, const QByteArray &bytes) {
  const QString target = resolvedTarget(fileName);
  const QFileInfo info(target);
  const QByteArray targetPath = QFile::encodeName(target);
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  QByteArray tempPath = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";

  struct stat old {};
  const bool exists = ::stat(targetPath.constData(), &old) == 0;
  if (exists && isReadOnly(targetPath, old))
    fail(fileName, QStringLiteral("The file is read-only; its permissions allow no changes."));

  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0)
    fail(fileName, errno);

  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~umaskValue());
  int error = 0;
  if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0)
    error = errno ? errno : EIO;
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && ::rename(tempPath.constData(), targetPath.constData()) != 0)
    error = errno;
  if (error != 0) {
    ::unlink(tempPath.constData());
    fail(fileName, error);
  }

  // The rename itself reaches the disk only with the folder's entry.
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}
