// The probe bundle's scripts, one thing each that it does on selector 9 (the
// script number is the selector's channel field); shared by the probe and the
// tests that run them.
#pragma once

enum ProbeScript {
  kLeakHandle = 1,
  kKeepStoreLock = 2,
  kDisposeForeignHandle = 3,
  kUnlockNeverLocked = 4,
  kBeginResourcesOnly = 5,
  kServiceFailureCaught = 6,
  kLeaveHandleLocked = 7,
  kClean = 8,
  kResourceSwitch = 9,
  kExceptionEscapes = 10,
  kReadFreshByte = 11,
  kLeakPointer = 12,
  kDoubleDispose = 13,
  kEndResourcesOnly = 14,
  kBusyNotEnded = 15,
  kEndBusyOnly = 16,
  kEndModalWithoutBegin = 17,
  kDisposeInModalState = 18,
  kKeepDialog = 19,
  kNoSuchDialog = 20,
};

// The ProbeDialog bundle runs its test dialog on selector 9 for any
// channel, and tells what happened in one message (HostShowErrorMessage):
//   "hit H; text 'T'; check C; radio A B; popup P; numeric N; range F..L;
//    doubles D; scale U..L; filter F; hits I,J,..."
// Its items (tests/host/bundles/Probe.rsrc, dialog 3610):
enum ProbeDialogItem {
  kProbeOk = 1,
  kProbeCancel = 2,
  kProbeTitle = 3,
  kProbeEdit = 4,
  kProbeNoOk = 5,
  kProbeRadioA = 6,
  kProbeRadioB = 7,
  kProbePopup = 8,
  kProbeNumeric = 9,
  kProbePlot = 10,
  kProbeScale = 11,
  kProbeHelp = 12,
  kProbeFlagged = 13,
};

// A block whose samples the tests' recordings cannot read: locking it makes
// the host entry fail with an exception.
constexpr short kProbeUnreadableBlock = 2;
// The probe's selector 12 answers no for this block, as for a source
// without data there.
constexpr short kProbeBlockWithoutSource = 2;
// The probe's selector 8 on this channel first asks for the channel's own
// computed samples of the block, which no host can have yet.
constexpr short kProbeSelfReadingChannel = 2;
// The probe's selector 8 writes only the first half of this block's
// samples, as a faulty extension might.
constexpr short kProbeHalfWrittenBlock = 4;
