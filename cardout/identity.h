// The card plug-in's identity.
#pragma once

#include "contract/server_identity.h"

namespace dmx::cardout {

inline constexpr contract::ServerIdentity kIdentity{
    .classId = {0x95E898A8, 0x9477, 0x4447, {0xB3, 0x5E, 0xA7, 0x18, 0x36, 0xBC, 0x5B, 0x7D}},
    .interfaceId = {0xA37397AF, 0x5BC9, 0x4AB2, {0x9B, 0xD2, 0x7B, 0x3C, 0xAE, 0x84, 0x2E, 0x0F}},
    .libraryId = {0xFC4A1600, 0x52A4, 0x4825, {0x94, 0xF0, 0x48, 0xC3, 0x6F, 0xC3, 0xC1, 0x3E}},
    .typeLibraryName = "Veltrano",
    .parameterNames = contract::ChannelParameterNames::kChannelVALUE,
};

inline constexpr const char* kDisplayName = "Veltrano Universaltreiber";

}  // namespace dmx::cardout
