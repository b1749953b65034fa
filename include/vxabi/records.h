/* Records that cross the boundary between the host and the extension.
 *
 * Every layout is fixed byte for byte: 2-byte packing, the machine's native
 * byte order, offsets as noted beside each field. tests/abi pins every offset
 * again with hand-typed numbers, so a slip here fails a test instead of being
 * copied by both sides.
 */
#ifndef VXABI_RECORDS_H
#define VXABI_RECORDS_H

#include "toolbox/types.h"

#pragma pack(push, 2)

/* ---- Unit conversions: one meaning, three layouts ---------------------- */

/* The host's in-memory unit conversion (122 bytes). In a channel's settings
 * it turns a source reading into %T; the host also hands one to be filled
 * with the output conversion of a computed channel. */
typedef struct UnitConversion {
  double UOffset;                 /*   0 */
  double UScale;                  /*   8 */
  unsigned char USuffixStr[26];   /*  16 PStr, at most 25 characters */
  SInt16 UDecPlaces;              /*  42 */
  UInt8 UCvtOn;                   /*  44 */
  UInt8 unused45;                 /*  45 never read or written */
  SInt16 UCvtValid;               /*  46 */
  unsigned char UnitName[26];     /*  48 PStr, at most 25 characters */
  unsigned char TextEntry[4][12]; /* 74, 86, 98, 110: readings and the values they stand for */
} UnitConversion;

/* The same conversion as a 122-byte message block (format 22). */
typedef struct VXSetUnitConvertPtr3 {
  UInt8 UCvtOn;                   /*   0 */
  UInt8 unused1;                  /*   1 */
  double UOffset;                 /*   2 */
  double UScale;                  /*  10 */
  unsigned char USuffixStr[26];   /*  18 */
  SInt16 UDecPlaces;              /*  44 */
  SInt16 UCvtValid;               /*  46 */
  unsigned char UnitName[26];     /*  48 */
  unsigned char TextEntry[4][12]; /* 74 */
} VXSetUnitConvertPtr3;

/* The same conversion as a 126-byte disk record (format 14) with 80-bit
 * extended values. */
typedef struct VXDiskSetUnitConvertRec {
  UInt8 D_UCvtOn;                   /*   0 */
  UInt8 unused1;                    /*   1 */
  extended80 D_UOffset;             /*   2 */
  extended80 D_UScale;              /*  12 */
  unsigned char D_USuffixStr[26];   /* 22 */
  SInt16 D_UDecPlaces;              /*  48 */
  SInt16 D_UCvtValid;               /*  50 */
  unsigned char D_UnitName[26];     /*  52 */
  unsigned char D_TextEntry[4][12]; /* 78 */
} VXDiskSetUnitConvertRec;

/* ---- Per-channel records of the extension, kept in host handles -------- */

/* 8 bytes, created by selector 6. */
typedef struct ChannelInstance {
  SInt16 channel;        /*   0 1-based channel the instance computes */
  SInt16 unused2;        /*   2 never written */
  Handle settingsHandle; /*   4 LocalDataType handle; null until the first settings message */
} ChannelInstance;

enum OutputMode { kOutputTransmittance = 1, kOutputAbsorbance = 2 };

/* 164 bytes: a channel's settings and its derived transform coefficients. */
typedef struct LocalDataType {
  SInt16 sourceChannel;      /*   0 */
  UInt8 sourceIsComputed;    /*   2 non-zero: read the source's computed data */
  UInt8 unused3;             /*   3 */
  SInt16 outputMode;         /*   4 OutputMode */
  UnitConversion conversion; /*   6 source reading -> %T */
  SInt16 calibrationStatus;  /* 128 index into string list 3600; 8 = accepted */
  SInt16 unused130;          /* 130 */
  double inputScale;         /* 132 */
  double inputOffset;        /* 140 */
  double outputScale;        /* 148 */
  double outputOffset;       /* 156 */
} LocalDataType;

/* ---- Messages ------------------------------------------------------------ */

enum {
  kChangeUnitsMessage = 8195,     /* 0x2003: output mode, one 16-bit value */
  kChangeConversionMessage = 8199 /* 0x2007: a unit-conversion block */
};
enum { kPayloadDiskRecord = 14, kPayloadMessageBlock = 22 };

/* Handed to selector 10. The host owns it and its payload; both are only
 * read by the extension. */
typedef struct MessageRecord {
  UInt16 payloadFormat; /*   0 kind 8199: 14 or 22 */
  UInt16 messageKind;   /*   2 */
  UInt8 unused4[4];     /*   4 */
  SInt16 messageValue;  /*   8 kind 8195: the mode; kind 8199: payload size */
  const void* payload;  /*  10 unaligned; kind 8199: the block */
} MessageRecord;

/* ---- Units, scales, selections, store positions -------------------------- */

#ifdef __cplusplus
#define VXABI_CONSTANT constexpr
#else
#define VXABI_CONSTANT static const
#endif

/* Stored samples are normalized: a channel's input range maps onto
 * -kFullScale .. +kFullScale (1000/1024), and a block's unitScale turns a
 * stored sample back into the channel's units. The extension maps its output
 * onto the same range. */
VXABI_CONSTANT double kFullScale = 0.9765625;

/* The host's description of a channel's units in one block (72 bytes). The
 * extension reads only unitScale; the rest is this host's own layout.
 * stored sample x unitScale = value in the channel's units. */
typedef struct ChannelUnits {
  unsigned char unitName[26]; /*   0 PStr, at most 25 characters */
  SInt16 decimalPlaces;       /*  26 */
  SInt16 kind;                /*  28 kUnitsNormalized or kUnitsPhysical */
  double rangeLow;            /*  30 lowest value of the input range, in units */
  UInt8 reserved38[4];        /*  38 */
  double unitScale;           /*  42 */
  double rangeHigh;           /*  50 highest value of the input range, in units */
  UInt8 reserved58[14];       /*  58 */
} ChannelUnits;

enum { kUnitsNormalized = 0, kUnitsPhysical = 1 };

/* 118 bytes: the first 46 bytes of a UnitConversion, then a ChannelUnits. */
typedef struct ScaleUnits {
  double UOffset;               /*   0 */
  double UScale;                /*   8 */
  unsigned char USuffixStr[26]; /*  16 */
  SInt16 UDecPlaces;            /*  42 */
  UInt8 UCvtOn;                 /*  44 */
  UInt8 unused45;               /*  45 */
  ChannelUnits units;           /*  46 */
} ScaleUnits;

/* 20 bytes. */
typedef struct ScaleLabels {
  double firstLabel;    /*   0 the first labelled value */
  double labelInterval; /*   8 */
  UInt8 reserved16[4];  /*  16 not read */
} ScaleLabels;

/* The 8-byte result of HostGetScaleAxisPoint. */
typedef struct ScaleAxisPoint {
  SInt16 top;    /*   0 */
  SInt16 left;   /*   2 */
  SInt16 bottom; /*   4 */
  SInt16 axisH;  /*   6 horizontal pixel of the axis line */
} ScaleAxisPoint;

/* 256 bytes, passed from HostGetChannelInfo to HostSetScaleChannelInfo;
 * the extension reads none of it. */
typedef struct ChannelInfoRecord {
  SInt16 channel;             /*   0 */
  unsigned char title[64];    /*   2 PStr */
  unsigned char unitName[26]; /*  66 PStr */
  double rangeHigh;           /*  92 */
  double rangeLow;            /* 100 */
  SInt16 decimalPlaces;       /* 108 */
  UInt8 reserved110[146];     /* 110 */
} ChannelInfoRecord;

/* 400 bytes, returned by value. The extension reads only the two ticks. */
typedef struct SelectionRecord {
  UInt32 flags;          /*   0 kSelection... bits */
  SInt16 channel;        /*   4 0: all channels */
  SInt16 reserved6;      /*   6 */
  SInt32 startTick;      /*   8 first tick */
  SInt32 endTick;        /*  12 end tick, not included */
  UInt8 reserved16[384]; /*  16 */
} SelectionRecord;

enum { kSelectionValid = 1u, kSelectionPrimary = 2u };

/* A position in the store: block and sample offset (the extension uses 0). */
typedef struct BlockPos {
  SInt16 block;  /*   0 */
  SInt16 offset; /*   2 */
} BlockPos;

/* The host's record for selector 17; the extension writes byte 0 and the
 * name from byte 12, nothing else. */
typedef struct FunctionInfoRecord {
  UInt8 flags;            /*   0 */
  UInt8 reserved1[11];    /*   1 */
  unsigned char name[32]; /*  12 PStr */
  UInt8 reserved44[20];   /*  44 */
} FunctionInfoRecord;

/* A 256-byte Str255 as a value, for entries that return text by value. */
typedef struct Str255Value {
  unsigned char text[256];
} Str255Value;

#pragma pack(pop)

#ifdef __cplusplus
#define VXABI_ASSERT(c, m) static_assert(c, m)
#else
#define VXABI_ASSERT(c, m) _Static_assert(c, m)
#endif
#include <stddef.h>
#define VXABI_AT(T, f, o) VXABI_ASSERT(offsetof(T, f) == (o), #T "." #f " at " #o)

VXABI_ASSERT(sizeof(UnitConversion) == 122, "UnitConversion is 122 bytes");
VXABI_AT(UnitConversion, UOffset, 0);
VXABI_AT(UnitConversion, UScale, 8);
VXABI_AT(UnitConversion, USuffixStr, 16);
VXABI_AT(UnitConversion, UDecPlaces, 42);
VXABI_AT(UnitConversion, UCvtOn, 44);
VXABI_AT(UnitConversion, UCvtValid, 46);
VXABI_AT(UnitConversion, UnitName, 48);
VXABI_AT(UnitConversion, TextEntry, 74);

VXABI_ASSERT(sizeof(VXSetUnitConvertPtr3) == 122, "VXSetUnitConvertPtr3 is 122 bytes");
VXABI_AT(VXSetUnitConvertPtr3, UCvtOn, 0);
VXABI_AT(VXSetUnitConvertPtr3, UOffset, 2);
VXABI_AT(VXSetUnitConvertPtr3, UScale, 10);
VXABI_AT(VXSetUnitConvertPtr3, USuffixStr, 18);
VXABI_AT(VXSetUnitConvertPtr3, UDecPlaces, 44);
VXABI_AT(VXSetUnitConvertPtr3, UCvtValid, 46);
VXABI_AT(VXSetUnitConvertPtr3, UnitName, 48);
VXABI_AT(VXSetUnitConvertPtr3, TextEntry, 74);

VXABI_ASSERT(sizeof(VXDiskSetUnitConvertRec) == 126, "VXDiskSetUnitConvertRec is 126 bytes");
VXABI_AT(VXDiskSetUnitConvertRec, D_UCvtOn, 0);
VXABI_AT(VXDiskSetUnitConvertRec, D_UOffset, 2);
VXABI_AT(VXDiskSetUnitConvertRec, D_UScale, 12);
VXABI_AT(VXDiskSetUnitConvertRec, D_USuffixStr, 22);
VXABI_AT(VXDiskSetUnitConvertRec, D_UDecPlaces, 48);
VXABI_AT(VXDiskSetUnitConvertRec, D_UCvtValid, 50);
VXABI_AT(VXDiskSetUnitConvertRec, D_UnitName, 52);
VXABI_AT(VXDiskSetUnitConvertRec, D_TextEntry, 78);

VXABI_ASSERT(sizeof(ChannelInstance) == 8, "ChannelInstance is 8 bytes");
VXABI_AT(ChannelInstance, channel, 0);
VXABI_AT(ChannelInstance, settingsHandle, 4);

VXABI_ASSERT(sizeof(LocalDataType) == 164, "LocalDataType is 164 bytes");
VXABI_AT(LocalDataType, sourceChannel, 0);
VXABI_AT(LocalDataType, sourceIsComputed, 2);
VXABI_AT(LocalDataType, outputMode, 4);
VXABI_AT(LocalDataType, conversion, 6);
VXABI_AT(LocalDataType, calibrationStatus, 128);
VXABI_AT(LocalDataType, inputScale, 132);
VXABI_AT(LocalDataType, inputOffset, 140);
VXABI_AT(LocalDataType, outputScale, 148);
VXABI_AT(LocalDataType, outputOffset, 156);

VXABI_ASSERT(sizeof(MessageRecord) == 14, "MessageRecord is 14 bytes");
VXABI_AT(MessageRecord, payloadFormat, 0);
VXABI_AT(MessageRecord, messageKind, 2);
VXABI_AT(MessageRecord, messageValue, 8);
VXABI_AT(MessageRecord, payload, 10);

VXABI_ASSERT(sizeof(ChannelUnits) == 72, "ChannelUnits is 72 bytes");
VXABI_AT(ChannelUnits, unitScale, 42);
VXABI_ASSERT(sizeof(ScaleUnits) == 118, "ScaleUnits is 118 bytes");
VXABI_AT(ScaleUnits, UOffset, 0);
VXABI_AT(ScaleUnits, UScale, 8);
VXABI_AT(ScaleUnits, USuffixStr, 16);
VXABI_AT(ScaleUnits, UDecPlaces, 42);
VXABI_AT(ScaleUnits, UCvtOn, 44);
VXABI_AT(ScaleUnits, units, 46);
VXABI_ASSERT(sizeof(ScaleLabels) == 20, "ScaleLabels is 20 bytes");
VXABI_AT(ScaleLabels, firstLabel, 0);
VXABI_AT(ScaleLabels, labelInterval, 8);
VXABI_ASSERT(sizeof(ScaleAxisPoint) == 8, "ScaleAxisPoint is 8 bytes");
VXABI_AT(ScaleAxisPoint, axisH, 6);
VXABI_ASSERT(sizeof(ChannelInfoRecord) == 256, "ChannelInfoRecord is 256 bytes");
VXABI_ASSERT(sizeof(SelectionRecord) == 400, "SelectionRecord is 400 bytes");
VXABI_AT(SelectionRecord, startTick, 8);
VXABI_AT(SelectionRecord, endTick, 12);
VXABI_ASSERT(sizeof(BlockPos) == 4, "BlockPos is 4 bytes");
VXABI_AT(BlockPos, block, 0);
VXABI_AT(BlockPos, offset, 2);
VXABI_ASSERT(sizeof(FunctionInfoRecord) == 64, "FunctionInfoRecord is 64 bytes");
VXABI_AT(FunctionInfoRecord, name, 12);
VXABI_ASSERT(sizeof(Str255Value) == 256, "Str255Value is 256 bytes");

#endif
