#include "app/config.h"
#include "platform/files.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/path.h"

ConfigValuesRecord ConfigValues;
float WorldScale = 1.65f;

namespace {

ConfigValuesRecord& V = ConfigValues;

std::string ConfigFolder;  // empty: the program's folder

}  // namespace

#define KEY(name, type, field) {name, type, &ConfigValues.field, 0}
const ConfigKey ConfigKeys[] = {
    KEY("MegsOfTextureMem", kConfigInteger, megsOfTextureMem),
    KEY("DirectionIndicator", kConfigYesNo, directionIndicator),
    KEY("AutoLockCamera", kConfigYesNo, autoLockCamera),
    KEY("UseStickyViewKeys", kConfigYesNo, useStickyViewKeys),
    KEY("TargetBoxDisplayed", kConfigYesNo, targetBoxDisplayed),
    KEY("UnlimitedGuns", kConfigYesNo, unlimitedGuns),
    KEY("UnlimitedWeapons", kConfigYesNo, unlimitedWeapons),
    KEY("UnlimitedFuel", kConfigYesNo, unlimitedFuel),
    KEY("RealSize", kConfigYesNo, realSize),
    KEY("StartWithInstruments", kConfigYesNo, startWithInstruments),
    KEY("GermanMarkings", kConfigYesNo, germanMarkings),
    KEY("NumScrollLines", kConfigInteger, numScrollLines),
    KEY("NumSecondsDisplayText", kConfigReal, numSecondsDisplayText),
    KEY("FontSize", kConfigInteger, fontSize),
    KEY("CulturalDetail", kConfigInteger, culturalDetail),
    KEY("NumDeer", kConfigInteger, numDeer),
    KEY("3DClouds", kConfigYesNo, clouds3D),
    KEY("Shadows", kConfigYesNo, shadows),
    KEY("LensFlare", kConfigYesNo, lensFlare),
    KEY("BlackOut", kConfigYesNo, blackOut),
    KEY("WhiteOut", kConfigYesNo, whiteOut),
    KEY("Gore", kConfigYesNo, gore),
    KEY("CloudLayers", kConfigYesNo, cloudLayers),
    KEY("3DAPI", kConfigInteger, api3D),
    KEY("Resolution", kConfigInteger, resolution),
    KEY("Gamma", kConfigReal, gamma),
    KEY("GunneryDifficulty", kConfigReal, gunneryDifficulty),
    KEY("EffectDetail", kConfigInteger, effectDetail),
    KEY("P47SeatXOffset", kConfigReal, seatOffsets[0][0]),
    KEY("P47SeatYOffset", kConfigReal, seatOffsets[0][1]),
    KEY("P47SeatZOffset", kConfigReal, seatOffsets[0][2]),
    KEY("FW190SeatXOffset", kConfigReal, seatOffsets[5][0]),
    KEY("FW190SeatYOffset", kConfigReal, seatOffsets[5][1]),
    KEY("FW190SeatZOffset", kConfigReal, seatOffsets[5][2]),
    KEY("PopUp1", kConfigInteger, popUp1),
    KEY("PopUp2", kConfigInteger, popUp2),
    KEY("PopUp3", kConfigInteger, popUp3),
    KEY("ObjectDetail", kConfigInteger, objectDetail),
    KEY("TerrainDetail", kConfigInteger, terrainDetail),
    KEY("PlayerRevive", kConfigYesNo, playerRevive),
    KEY("MidAirCollision", kConfigYesNo, midAirCollision),
    KEY("GunAccuracy", kConfigInteger, gunAccuracy),
    KEY("TargetWindow", kConfigYesNo, targetWindow),
    KEY("FlightModelLevel", kConfigInteger, flightModelLevel),
    KEY("ActiveMouse", kConfigYesNo, activeMouse),
    KEY("ButtonMapping", kConfigInteger, buttonMapping),
    {"Sound", kConfigSection, nullptr, 0},
    KEY("SimEffectVolume", kConfigInteger, simEffectVolume),
    KEY("SimEngineVolume", kConfigInteger, simEngineVolume),
    KEY("SimMusicVolume", kConfigInteger, simMusicVolume),
    KEY("SimVoiceVolume", kConfigInteger, simVoiceVolume),
    KEY("voiceNatural", kConfigYesNo, voiceNatural),
    KEY("Captions", kConfigYesNo, captions),
    KEY("EngineSound", kConfigYesNo, engineSound),
    KEY("SingleEngineSound", kConfigYesNo, singleEngineSound),
    KEY("ComplexEngineSound", kConfigYesNo, complexEngineSound),
    {nullptr, 0, nullptr, 0},
};
#undef KEY

void ConfigSetDefaults() {
  std::memset(&V, 0, sizeof V);
  V.autoLockCamera = 1;
  V.directionIndicator = 1;
  V.viewRange = 64;
  V.megsOfTextureMem = 2;
  V.targetBoxDisplayed = 1;
  V.viewReset = 1;
  V.shadows = V.lensFlare = V.blackOut = V.whiteOut = V.cloudLayers = 1;
  V.unlimitedGuns = 1;
  V.numScrollLines = 4;
  V.popUp1 = 1;
  V.popUp2 = 2;
  V.popUp3 = 3;
  V.numSecondsDisplayText = 7.0f;
  V.fontSize = 1;
  V.api3D = 3;
  V.gamma = 1.1f;
  V.effectDetail = 4;
  V.textShadow = 1;
  V.gunneryDifficulty = 0.25f;
  V.debriefing = 1;
  NetProfileReset(&V.netProfile);
  V.narrationVolume = V.simMusicVolume = V.simEffectVolume = V.simEngineVolume = V.simVoiceVolume = 127;
  V.voiceNatural = V.captions = V.engineSound = V.complexEngineSound = 1;
  V.objectDetail = 2;
  V.terrainDetail = 1;
  V.playerRevive = 1;
  V.durabilityLevel = 1;
  V.gunAccuracy = 1;
  V.flakLevel = 1;
  V.flightModelLevel = 2;
  V.activeMouse = 1;
}

char* ConfigNextToken(char** cursor) {
  char* p = *cursor;
  while (*p == ' ' || *p == '\t') ++p;
  *cursor = p;
  if (*p == 0) return p;  // the empty token
  if (p[0] == '/' && p[1] == '/') return nullptr;
  if (*p == '\n') return nullptr;
  if (*p == '"') {
    char* start = p + 1;
    char* q = start;
    while (*q && *q != '"' && *q != '\n') ++q;
    if (*q != '"') {
      *cursor = q;
      return nullptr;
    }
    *q = 0;
    *cursor = q + 1;
    return start;
  }
  char* start = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\n') ++p;
  if (*p) *p++ = 0;
  *cursor = p;
  return start;
}

namespace {

void Report(std::string* problems, const char* keyName, const char* value, const char* used) {
  std::string line = std::string("kq7.ini: \"") + value + "\" is not a value for " + keyName + "; using " + used + "\n";
  if (problems)
    *problems += line;
  else
    std::fputs(line.c_str(), stderr);
}

// Stores one value token into the key's field. The empty token stores 0, No or empty text.
// A number that does not parse (no digits, out of range, not finite) becomes 0 and is reported.
// Gamma alone keeps its value instead: a gamma of 0 turns every colour but full white black.
void Apply(const ConfigKey& key, const char* value, std::string* problems) {
  char kept[64];
  switch (key.type) {
    case kConfigYesNo:
      *static_cast<uint32_t*>(key.value) = !strcasecmp(value, "yes") || !strcasecmp(value, "true");
      return;
    case kConfigInt:
    case kConfigInteger:
    case kConfigShort: {
      long n = 0;
      if (*value) {
        char* end = nullptr;
        errno = 0;
        n = std::strtol(value, &end, 10);
        if (end == value || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
          Report(problems, key.name, value, "0");
          n = 0;
        }
      }
      if (key.type == kConfigShort)
        *static_cast<uint16_t*>(key.value) = static_cast<uint16_t>(n);
      else
        *static_cast<int32_t*>(key.value) = static_cast<int32_t>(n);
      return;
    }
    case kConfigReal: {
      float f = 0;
      if (*value) {
        char* end = nullptr;
        f = std::strtof(value, &end);
        if (end == value || !std::isfinite(f)) {
          if (key.value == &ConfigValues.gamma) {
            std::snprintf(kept, sizeof kept, "%f", static_cast<double>(ConfigValues.gamma));
            Report(problems, key.name, value, kept);
            return;
          }
          Report(problems, key.name, value, "0");
          f = 0;
        }
      }
      *static_cast<float*>(key.value) = f;
      return;
    }
    case kConfigText:
      if (key.maxLength) {
        char* text = static_cast<char*>(key.value);
        std::strncpy(text, value, key.maxLength - 1);
        text[key.maxLength - 1] = 0;
      }
      return;
    default:
      return;
  }
}

const ConfigKey* FindKey(const ConfigKey* keys, const char* name) {
  for (const ConfigKey* k = keys; k->name; ++k)
    if (k->type != kConfigSection && !strcasecmp(k->name, name)) return k;
  return nullptr;
}

bool WriteRows(std::FILE* out, const ConfigKey* keys) {
  std::fputs("// This file contains configuration information used by the game\n", out);
  std::fputs("// To reset the values to the factory defaults remove this file\n\n", out);
  for (const ConfigKey* k = keys; k->name; ++k) {
    switch (k->type) {
      case kConfigYesNo:
        std::fprintf(out, ".%-23s %s\n", k->name, *static_cast<uint32_t*>(k->value) ? "Yes" : "No");
        break;
      case kConfigInt:
      case kConfigInteger:
        std::fprintf(out, ".%-23s %d\n", k->name, *static_cast<int32_t*>(k->value));
        break;
      case kConfigShort:
        std::fprintf(out, ".%-23s %d\n", k->name, *static_cast<uint16_t*>(k->value));
        break;
      case kConfigReal:
        std::fprintf(out, ".%-23s %f\n", k->name, static_cast<double>(*static_cast<float*>(k->value)));
        break;
      case kConfigText:
        std::fprintf(out, ".%-23s \"%s\"\n", k->name, static_cast<const char*>(k->value));
        break;
      case kConfigSection:
        std::fprintf(out, "\n[%s]\n\n", k->name);
        break;
      default:
        break;
    }
  }
  return !std::ferror(out);
}

}  // namespace

int ConfigRead(std::FILE* in, const ConfigKey* keys, std::string* problems) {
  int read = 0;
  char line[256];
  while (std::fgets(line, sizeof line, in)) {
    size_t n = std::strlen(line);
    if (n == sizeof line - 1 && line[n - 1] != '\n') {
      // An over-long line is cut: the rest of it is dropped, not read as a line of its own.
      int c;
      while ((c = std::fgetc(in)) != EOF && c != '\n') {
      }
    }
    // CR LF reads as LF, and a carriage return at the end of the text is dropped, so "Yes"
    // written on another platform still reads as yes.
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
      line[n - 2] = '\n';
      line[n - 1] = 0;
    } else if (n >= 1 && line[n - 1] == '\r') {
      line[n - 1] = 0;
    }
    char* cursor = line;
    char* name = ConfigNextToken(&cursor);
    if (!name || name[0] != '.') continue;
    const ConfigKey* key = FindKey(keys, name + 1);
    if (!key) continue;
    char* value = ConfigNextToken(&cursor);
    if (!value) continue;  // only blanks or a comment after the key: the field keeps its value
    Apply(*key, value, problems);
    ++read;
  }
  return read;
}

namespace {

// The file a write lands in: a symbolic link in the settings' place is followed to its target
// (a link that goes round in circles is left as it is and the write fails on it).
std::string LinkTarget(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path at = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
    fs::path next = fs::read_symlink(at, ec);
    if (ec) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at.string();
}

}  // namespace

int ConfigWrite(const char* path, const ConfigKey* keys) {
  // Written beside the old file and renamed over it, so a crash never leaves half a file.
  // Held to what writing the file in place would do: a link is written through to its target
  // (the rename would put a plain file in the link's place), the file keeps its mode, and a
  // read-only file is left alone (the rename would replace it).
  std::string target = LinkTarget(path);
  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && (old.st_mode & S_IWUSR) == 0) {
    std::fprintf(stderr, "config: %s is read-only; the settings were not saved\n", target.c_str());
    return 0;
  }
  std::string temp = target + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) return 0;
  bool ok = WriteRows(out, keys);
  ok = std::fflush(out) == 0 && ok;
  if (exists) ok = ::fchmod(fileno(out), old.st_mode & 07777) == 0 && ok;
  ok = fsync(fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  if (ok && FilesRename(temp, target)) return 1;
  std::remove(temp.c_str());
  std::fprintf(stderr, "config: %s could not be written; the old settings file is kept\n", target.c_str());
  return 0;
}

void ConfigSetFolder(const char* folder) { ConfigFolder = folder ? folder : ""; }

std::string ConfigPath() {
  std::string folder = ConfigFolder;
  if (folder.empty()) {
    char exe[4096];
    if (PathGetExeFolder(exe, sizeof exe)) folder = exe;
  }
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
  // The folder is a game path (drive letter, backslashes): find the file on the host.
  std::string host = FilesHostPath((folder + "kq7.ini").c_str(), false);
  return host.empty() ? folder + "kq7.ini" : host;
}

void ConfigSave() { ConfigWrite(ConfigPath().c_str(), ConfigKeys); }

void ConfigLoad() {
  ConfigSetDefaults();
  std::string path = ConfigPath();
  if (std::FILE* in = std::fopen(path.c_str(), "r")) {
    ConfigRead(in, ConfigKeys, nullptr);
    std::fclose(in);
  }
  ConfigWrite(path.c_str(), ConfigKeys);
  WorldScale = ConfigValues.realSize ? 1.0f : 1.65f;
}
