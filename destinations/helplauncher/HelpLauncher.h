#pragma once
// The help launcher's functions the photo actions use: the photo studio's
// JPEG quality.

namespace orv::destinations {

// "JPEGQuality" of the photo studio's preferences ("com.orv.Lumetta.Studio"),
// read afresh from disk so that a value the studio wrote meanwhile is seen;
// 0.75 when it is missing or not a number.
float GetJPEGImageCompressionFactor();

inline constexpr char kPhotoStudioDomain[] = "com.orv.Lumetta.Studio";
inline constexpr char kJPEGQualityKey[] = "JPEGQuality";
inline constexpr float kDefaultJPEGQuality = 0.75f;

}  // namespace orv::destinations
