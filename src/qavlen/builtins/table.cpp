// The order in which the directory registers the built-in functions.
#include "qavlen/builtins/builtins.h"

namespace qavlen {

// Pairs each built-in function with the name it is registered under, in a table built on the first
// call and kept until the program ends, so the reference stays valid. The array size must follow
// the list: with fewer pairs, empty entries would trail it.
const std::array<BuiltinFunction, 16>& Builtins() {
  static const std::array<BuiltinFunction, 16> table{{
      {"QAVLEN_DOLNK_SINGLESERVE", LnkSingleServe},
      {"QAVLEN_DOLNK_MULTISERVE", LnkMultiServe},
      {"QAVLEN_DOLNK_DRIVE", LnkDrive},
      {"QAVLEN_DOLNK_PITCH", LnkPitch},
      {"QAVLEN_DOLNK_VOL", LnkVol},
      {"QAVLEN_DOLNK_OSC", LnkOsc},
      {"QAVLEN_DOLNK_MIX", LnkMix},
      {"QAVLEN_DOLNK_DIST16", LnkDist16},
      {"QAVLEN_DOLNK_CTRLENV", LnkCtrlEnv},
      {"QAVLEN_DOLNK_DATAMUX", LnkDataMux},
      {"QAVLEN_DOLNK_CTRLDEMUX", LnkCtrlDemux},
      {"QAVLEN_DOLNK_NLA", LnkNla},
      {"QAVLEN_DOLNK_AND", LnkAnd},
      {"QAVLEN_DOLNK_OR", LnkOr},
      {"QAVLEN_DOLNK_NOT", LnkNot},
      {"QAVLEN_DOLNK_RANDOM", LnkRandom},
  }};
  return table;
}

}  // namespace qavlen
