#pragma once

#include <cstdint>

// Line settings of a serial port, with the values a new port starts with.

enum TBaudRate {
  brCustom,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

struct TComParity {
  TParityBits Bits = prNone;
  bool Check = false;
  bool Replace = false;
  char ReplaceChar = 0;
};

struct TComFlowControl {
  bool OutCTSFlow = false;
  bool OutDSRFlow = false;
  TDTRFlowControl ControlDTR = dtrDisable;
  TRTSFlowControl ControlRTS = rtsDisable;
  bool XonXoffOut = false;
  bool XonXoffIn = false;
  bool DSRSensitivity = false;
  bool TxContinueOnXoff = false;
  char XonChar = 17;
  char XoffChar = 19;
};

// Driver queue sizes in bytes. Linux ttys have fixed queues, so these only travel with the
// settings.
struct TComBuffer {
  int InputSize = 1024;
  int OutputSize = 1024;
};

// Milliseconds. A write may take at most WriteTotalMultiplier per byte plus WriteTotalConstant;
// both 0 means no limit. The read values travel with the settings: the program never reads.
struct TComTimeouts {
  int ReadInterval = -1;
  int ReadTotalMultiplier = 0;
  int ReadTotalConstant = 0;
  int WriteTotalMultiplier = 100;
  int WriteTotalConstant = 1000;
};

struct TComSettings {
  TBaudRate BaudRate = br9600;
  int CustomBaudRate = 9600; // used with brCustom
  TDataBits DataBits = dbEight;
  TStopBits StopBits = sbOneStopBit;
  TComParity Parity;
  TComFlowControl FlowControl;
  TComBuffer Buffer;
  TComTimeouts Timeouts;
  bool DiscardNull = false;
  char EventChar = 0;
};

// Bits per second of a rate (the custom rate for brCustom).
int BaudRateValue(TBaudRate rate, int customRate);
