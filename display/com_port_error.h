#pragma once

#include "data/error.h"

// Failure numbers of the serial port, the ones on the program's roads.
enum TComErrorKind {
  CE_OpenFailed = 1,
  CE_WriteFailed = 2,
  CE_PurgeFailed = 5,
  CE_SetStateFailed = 7,
  CE_SetTimeoutsFailed = 8,
  CE_SetupComFailed = 9,
  CE_RegFailed = 23,
};

// A serial port failure: the port's own failure number, the system's error code at the failure
// (-1 when there is none) and "COM Port Error: <kind text> on <port name>", or
// "COM Port Error: <kind text>: DispCom is not set" when the name is empty.
class EComPort : public Error {
public:
  EComPort(int errorKind, int systemError, const QString &portName);

  int ErrorKind() const { return errorKind_; }
  int SystemError() const { return systemError_; }

  // The text of a failure number, e.g. "Unable to open com port" for 1.
  static QString KindText(int errorKind);

private:
  int errorKind_;
  int systemError_;
};
