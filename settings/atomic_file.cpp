#include "settings/atomic_file.h"

#include "data/error.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &fileName, int error) {
  throw EFileError(QStringLiteral("Cannot write file \"%1\". %2")
                       .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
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

  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0)
    fail(fileName, errno);

  struct stat old {};
  const mode_t mode =
      ::stat(targetPath.constData(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~umaskValue());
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
