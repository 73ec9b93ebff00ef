#pragma once
// The camera vendor's SDK as the program sees it: its records, the enumeration
// values the program uses and the types of its entry points. Declared here from
// the SDK's published binary layout (field order, C types, array sizes); on
// 64-bit Linux the vendor's library is LP64, so its `long` fields are 64-bit.
// Every enumeration crosses the interface as a 32-bit int.
#include <cstddef>
#include <cstdint>

namespace zarvik::asi {

// Result codes.
inline constexpr int ASI_SUCCESS = 0;
inline constexpr int ASI_ERROR_INVALID_INDEX = 1;
inline constexpr int ASI_ERROR_INVALID_ID = 2;
inline constexpr int ASI_ERROR_INVALID_CONTROL_TYPE = 3;
inline constexpr int ASI_ERROR_CAMERA_CLOSED = 4;
inline constexpr int ASI_ERROR_CAMERA_REMOVED = 5;
inline constexpr int ASI_ERROR_INVALID_SIZE = 8;
inline constexpr int ASI_ERROR_INVALID_IMGTYPE = 9;
inline constexpr int ASI_ERROR_OUTOF_BOUNDARY = 10;
inline constexpr int ASI_ERROR_TIMEOUT = 11;
inline constexpr int ASI_ERROR_INVALID_SEQUENCE = 12;
inline constexpr int ASI_ERROR_BUFFER_TOO_SMALL = 13;
inline constexpr int ASI_ERROR_GENERAL_ERROR = 16;

// Image types; ASI_IMG_END ends a list.
inline constexpr int ASI_IMG_RAW8 = 0;
inline constexpr int ASI_IMG_RGB24 = 1;
inline constexpr int ASI_IMG_RAW16 = 2;
inline constexpr int ASI_IMG_Y8 = 3;
inline constexpr int ASI_IMG_END = -1;

// Control types the program uses.
inline constexpr int ASI_GAIN = 0;
inline constexpr int ASI_EXPOSURE = 1;  // microseconds
inline constexpr int ASI_OFFSET = 5;    // also called brightness
inline constexpr int ASI_BANDWIDTHOVERLOAD = 6;
inline constexpr int ASI_TEMPERATURE = 8;  // 10 x degrees C
inline constexpr int ASI_COOLER_POWER_PERC = 15;
inline constexpr int ASI_TARGET_TEMP = 16;  // degrees C
inline constexpr int ASI_COOLER_ON = 17;

inline constexpr int ASI_FALSE = 0;
inline constexpr int ASI_TRUE = 1;

struct ASI_CAMERA_INFO {
    char Name[64];
    int CameraID;
    long MaxHeight;
    long MaxWidth;
    int IsColorCam;    // boolean
    int BayerPattern;
    int SupportedBins[16];         // 0 ends the list
    int SupportedVideoFormat[8];   // ASI_IMG_END ends the list
    double PixelSize;              // micrometres
    int MechanicalShutter;
    int ST4Port;
    int IsCoolerCam;
    int IsUSB3Host;
    int IsUSB3Camera;
    float ElecPerADU;
    int BitDepth;
    int IsTriggerCam;
    char Unused[16];
};

struct ASI_CONTROL_CAPS {
    char Name[64];
    char Description[128];
    long MaxValue;
    long MinValue;
    long DefaultValue;
    int IsAutoSupported;  // boolean
    int IsWritable;       // boolean
    int ControlType;
    char Unused[32];
};

struct ASI_ID {
    unsigned char id[8];
};

static_assert(sizeof(long) == 8, "the SDK's Linux library is LP64");
static_assert(offsetof(ASI_CAMERA_INFO, CameraID) == 64);
static_assert(offsetof(ASI_CAMERA_INFO, MaxHeight) == 72);
static_assert(offsetof(ASI_CAMERA_INFO, MaxWidth) == 80);
static_assert(offsetof(ASI_CAMERA_INFO, SupportedBins) == 96);
static_assert(offsetof(ASI_CAMERA_INFO, SupportedVideoFormat) == 160);
static_assert(offsetof(ASI_CAMERA_INFO, PixelSize) == 192);
static_assert(offsetof(ASI_CAMERA_INFO, ElecPerADU) == 220);
static_assert(offsetof(ASI_CAMERA_INFO, Unused) == 232);
static_assert(sizeof(ASI_CAMERA_INFO) == 248);
static_assert(offsetof(ASI_CONTROL_CAPS, MaxValue) == 192);
static_assert(offsetof(ASI_CONTROL_CAPS, MinValue) == 200);
static_assert(offsetof(ASI_CONTROL_CAPS, DefaultValue) == 208);
static_assert(offsetof(ASI_CONTROL_CAPS, IsAutoSupported) == 216);
static_assert(offsetof(ASI_CONTROL_CAPS, ControlType) == 224);
static_assert(sizeof(ASI_CONTROL_CAPS) == 264);
static_assert(sizeof(ASI_ID) == 8);

// Entry points (C calling convention).
extern "C" {
using FnNoArgCount = int (*)();
using FnGetCameraProperty = int (*)(ASI_CAMERA_INFO* info, int cameraIndex);
using FnCameraId = int (*)(int cameraId);
using FnCameraIdInt = int (*)(int cameraId, int value);
using FnCameraIdIntOut = int (*)(int cameraId, int* value);
using FnGetControlCaps = int (*)(int cameraId, int controlIndex, ASI_CONTROL_CAPS* caps);
using FnGetControlValue = int (*)(int cameraId, int controlType, long* value, int* isAuto);
using FnSetControlValue = int (*)(int cameraId, int controlType, long value, int isAuto);
using FnSetROIFormat = int (*)(int cameraId, int width, int height, int bin, int imgType);
using FnGetROIFormat = int (*)(int cameraId, int* width, int* height, int* bin, int* imgType);
using FnSetStartPos = int (*)(int cameraId, int startX, int startY);
using FnGetStartPos = int (*)(int cameraId, int* startX, int* startY);
using FnGetVideoData = int (*)(int cameraId, unsigned char* buffer, long bufferSize, int waitMs);
using FnGetDataAfterExp = int (*)(int cameraId, unsigned char* buffer, long bufferSize);
using FnGetID = int (*)(int cameraId, ASI_ID* id);
using FnSetID = int (*)(int cameraId, ASI_ID id);
using FnGetGainOffset = int (*)(int cameraId, int* offsetHighestDR, int* offsetUnityGain, int* gainLowestRN,
                                int* offsetLowestRN);
}

}  // namespace zarvik::asi
