#pragma once
// Positions kept in the settings store so the mount finds the sky again after
// a restart (calibration reference, last known position, home position of
// absolute encoders), and the hand-pad speeds and status-window positions.
//
// Each save is one store transaction. Values named "..._friendly" are texts
// for a person looking at the store; nothing reads them back.
#include <array>
#include <cstdint>

#include "foundations/records/mount_records.h"

namespace zarvik {

// "\Pos_Ref\"; azimuth and elevation only for an alt-azimuth mount.
void SavePositionReference(const TReferenceAstro_Pos& Ref, TMountType MountType);

// "\lastknownInfos\".
void SaveLastKnownInfos(const TAxisInfosData& Axis1, const TAxisInfosData& Axis2,
                        const Tinfos_Astro_Positionner& Astro);
// Fills the fields stored in "\lastknownInfos\" and folds a declination beyond
// a pole back into [-pi/2, pi/2], turning the right ascension by pi. The fold
// goes over the pole the declination crossed (the site's own pole in practice,
// whatever the hemisphere flag says).
void LoadLastKnownInfos(bool SouthernHemisphere, TReferenceAstro_Pos& Ref);

// "\HomePosition\". A reading that is not valid leaves its stored value as it
// was: only its validity flag is rewritten.
void SaveHomePosition(const TAxisInfosData& Axis1, const TAxisInfosData& Axis2, const Tinfos_Astro_Positionner& Astro,
                      TGermanSide PierSideRef);
void LoadHomePosition(TAbsRecordInfos& Home);

// "\Joystick\Speed1" to "\Joystick\Speed4", arcseconds per second, slowest first.
void LoadJoystickSpeeds(std::array<double, 4>& Speeds);
void SaveJoystickSpeeds(const std::array<double, 4>& Speeds);

// The interface style: "SkinStyle" of "\Interface\", 1 when not stored.
std::int32_t LoadSkinStyle();
void SaveSkinStyle(std::int32_t Style);
// The hand pad's north-south and east-west modes: "NS_mode" and "EO_mode" of
// "\Joystick\", true when not stored.
void LoadHandPadModes(bool& NS_Mode, bool& EO_Mode);
void SaveHandPadNSMode(bool NS_Mode);
void SaveHandPadEOMode(bool EO_Mode);

// "\AdvWindows\" + number + "\": "Xpos" then "Ypos".
void SaveAdvWindowPosition(std::uint16_t WindowNumber, std::int32_t Left, std::int32_t Top);

}  // namespace zarvik
