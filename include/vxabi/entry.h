/* The bundle's one entry point and the parameter records of its selectors.
 *
 * Main1 is the only exported symbol of the bundle. The host calls it on its
 * main thread, one call at a time; params is owned by the host and valid for
 * the call only. Fields are at the byte offsets noted; 32-bit fields at odd
 * multiples of 2 (selector 13 at 10, selector 14 at 6) are unaligned and are
 * read as such.
 */
#ifndef VXABI_ENTRY_H
#define VXABI_ENTRY_H

#include "vxabi/host_table.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef SInt32 (*Main1Proc)(SInt16 selector, void* params, const HostServiceTable* host);
#define VX_MAIN_ENTRY_NAME "Main1"

enum Selector {
  kSelSetExtensionId = 0,
  kSelGetInterfaceVersion = 1,
  kSelIsAvailable = 2,
  kSelHook3 = 3,
  kSelRegisterMessages = 4,
  kSelHook5 = 5,
  kSelNewInstance = 6,
  kSelGetFunctionName = 7,
  kSelComputeBlock = 8,
  kSelRunSetupDialog = 9,
  kSelHandleMessage = 10,
  kSelGetOutputUnits = 11,
  kSelIsSourceValid = 12,
  kSelGetOutputConversion = 13,
  kSelHandleNotification = 14,
  kSelComputeRing = 15,
  kSelUsesChannel = 16,
  kSelGetFunctionInfo = 17
};

enum { kInterfaceVersion = 65539 }; /* 0x00010003 */
enum { kNotifyRefreshCoefficients = 100 };
/* The most channels a host may have: the ring computation's row arrays hold
 * one row per channel, indexed by channel - 1. */
enum { kMaxChannels = 32 };
enum { kRingRows = kMaxChannels };

#pragma pack(push, 2)

typedef struct SetExtensionIdParams { /* selector 0 */
  SInt16 extensionId;                 /*   0 */
} SetExtensionIdParams;

typedef struct NewInstanceParams { /* selector 6 */
  UInt8 unused0[4];                /*   0 */
  SInt16 channel;                  /*   4 */
  UInt8 flag;                      /*   6 set to 1 by the extension */
} NewInstanceParams;

typedef struct GetFunctionNameParams { /* selector 7 */
  Handle instance;                     /*   0 */
  unsigned char* name;                 /*   4 the host's 256-byte buffer */
} GetFunctionNameParams;

typedef struct ComputeBlockParams { /* selector 8 */
  Handle instance;                  /*   0 */
  VXSampleHandle source;            /*   4 recorded samples of channel in block */
  VXSampleHandle destination;       /*   8 */
  SInt16 channel;                   /*  12 */
  SInt16 block;                     /*  14 */
  SInt16 first;                     /*  16 */
  SInt16 end;                       /*  18 not included */
  UInt8 flag;                       /*  20 passed on, not read */
} ComputeBlockParams;

typedef struct RunSetupDialogParams { /* selector 9 */
  Handle instance;                    /*   0 */
  SInt16 channel;                     /*   4 */
} RunSetupDialogParams;

typedef struct HandleMessageParams { /* selector 10 */
  Handle instance;                   /*   0 */
  const MessageRecord* message;      /*   4 */
} HandleMessageParams;

typedef struct GetOutputUnitsParams { /* selector 11 */
  Handle instance;                    /*   0 */
  SInt16 value4;                      /*   4 not read */
  SInt16 value6;                      /*   6 not read */
  ChannelUnits units;                 /*   8 filled */
} GetOutputUnitsParams;

typedef struct IsSourceValidParams { /* selector 12 */
  Handle instance;                   /*   0 */
  SInt16 block;                      /*   4 */
  SInt16 value6;                     /*   6 not read */
} IsSourceValidParams;

typedef struct GetOutputConversionParams { /* selector 13 */
  Handle instance;                         /*   0 */
  SInt16 request;                          /*   4 */
  SInt16 value6;                           /*   6 not read */
  UInt8 flag;                              /*   8 set to 0 by the extension */
  UInt8 unused9;                           /*   9 */
  UnitConversion* conversion;              /*  10 unaligned */
} GetOutputConversionParams;

typedef struct HandleNotificationParams { /* selector 14 */
  Handle instance;                        /*   0 */
  SInt16 code;                            /*   4 */
  SInt32 value;                           /*   6 unaligned, not read */
} HandleNotificationParams;

typedef struct ComputeRingParams { /* selector 15 */
  Handle instance;                 /*   0 */
  SInt16 start;                    /*   4 not computed itself */
  SInt16 end;                      /*   6 computed */
  SInt16 length;                   /*   8 */
  SInt16 channel;                  /*  10 */
  float* rawRows[kRingRows];       /*  12 indexed by channel - 1 */
  float* computedRows[kRingRows];  /* 140 */
} ComputeRingParams;

typedef struct UsesChannelParams { /* selector 16 */
  Handle instance;                 /*   0 */
  SInt16 channel;                  /*   4 */
  SInt16 kind;                     /*   6 0 computed, 1 recorded */
} UsesChannelParams;

typedef struct GetFunctionInfoParams { /* selector 17 */
  Handle instance;                     /*   0 */
  FunctionInfoRecord* info;            /*   4 */
} GetFunctionInfoParams;

#pragma pack(pop)

VXABI_AT(NewInstanceParams, channel, 4);
VXABI_AT(NewInstanceParams, flag, 6);
VXABI_AT(GetFunctionNameParams, name, 4);
VXABI_AT(ComputeBlockParams, source, 4);
VXABI_AT(ComputeBlockParams, destination, 8);
VXABI_AT(ComputeBlockParams, channel, 12);
VXABI_AT(ComputeBlockParams, block, 14);
VXABI_AT(ComputeBlockParams, first, 16);
VXABI_AT(ComputeBlockParams, end, 18);
VXABI_AT(ComputeBlockParams, flag, 20);
VXABI_ASSERT(sizeof(ComputeBlockParams) >= 21, "selector 8 record");
VXABI_AT(RunSetupDialogParams, channel, 4);
VXABI_AT(HandleMessageParams, message, 4);
VXABI_AT(GetOutputUnitsParams, units, 8);
VXABI_ASSERT(sizeof(GetOutputUnitsParams) == 80, "selector 11 record");
VXABI_AT(IsSourceValidParams, block, 4);
VXABI_AT(GetOutputConversionParams, request, 4);
VXABI_AT(GetOutputConversionParams, flag, 8);
VXABI_AT(GetOutputConversionParams, conversion, 10);
VXABI_ASSERT(sizeof(GetOutputConversionParams) == 14, "selector 13 record");
VXABI_AT(HandleNotificationParams, code, 4);
VXABI_AT(HandleNotificationParams, value, 6);
VXABI_AT(ComputeRingParams, start, 4);
VXABI_AT(ComputeRingParams, end, 6);
VXABI_AT(ComputeRingParams, length, 8);
VXABI_AT(ComputeRingParams, channel, 10);
VXABI_AT(ComputeRingParams, rawRows, 12);
VXABI_AT(ComputeRingParams, computedRows, 140);
VXABI_ASSERT(sizeof(ComputeRingParams) == 268, "selector 15 record");
VXABI_AT(UsesChannelParams, channel, 4);
VXABI_AT(UsesChannelParams, kind, 6);
VXABI_AT(GetFunctionInfoParams, info, 4);

#ifdef __cplusplus
}
#endif

#endif
