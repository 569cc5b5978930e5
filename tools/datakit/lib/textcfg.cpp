// Token files and the configuration file: writers, checkers and fuzz seeds.
#include "datakit/lib/textcfg.h"

#include <cstdio>
#include <cstring>

#include "app/config.h"
#include "app/token.h"

namespace datakit {

namespace {

bool NeedsQuotes(const std::string& token) {
  if (token.empty()) return true;
  for (char c : token)
    if (c == ' ' || c == '\t') return true;
  return token.find("//") != std::string::npos;
}

// The default value of a row of the game's key table, as the file writes it.
std::string DefaultText(const ConfigKey& key) {
  char buf[64];
  switch (key.type) {
    case kConfigYesNo: return *static_cast<const uint32_t*>(key.value) ? "Yes" : "No";
    case kConfigInt:
    case kConfigInteger: std::snprintf(buf, sizeof buf, "%d", *static_cast<const int32_t*>(key.value)); return buf;
    case kConfigShort: std::snprintf(buf, sizeof buf, "%d", *static_cast<const uint16_t*>(key.value)); return buf;
    case kConfigReal: std::snprintf(buf, sizeof buf, "%f", double(*static_cast<const float*>(key.value))); return buf;
    case kConfigText: return std::string("\"") + static_cast<const char*>(key.value) + "\"";
    default: return "";
  }
}

void WriteConfig(const Layout& layout) { WriteText(layout.program / "kq7.ini", ConfigText(SampleConfigValues())); }

bool CheckConfig(const fs::path& path, std::string& report) {
  ConfigValuesRecord saved = ConfigValues;
  ConfigSetDefaults();
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (!in) {
    report = "cannot open the file\n";
    ConfigValues = saved;
    return false;
  }
  std::string problems;
  int keys = ConfigRead(in, ConfigKeys, &problems);
  std::fclose(in);
  ConfigValues = saved;
  report = std::to_string(keys) + " keys read\n" + problems;
  // A file in which no line is a setting is not a configuration file (random bytes checked
  // as "ok, 0 keys read").
  if (keys == 0 && TextHoldsContent(ReadFile(path), true)) {
    report += "nothing in the file is a setting\n";
    return false;
  }
  return problems.empty();
}

// Reads the file with the token reader; refuses lines and tokens the reader would have to cut.
bool CheckTokens(const fs::path& path, std::string& report) {
  std::vector<unsigned char> bytes = ReadFile(path);
  size_t lineNo = 1, lineStart = 0;
  std::string problems;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\n') {
      size_t length = i - lineStart + (i < bytes.size() ? 1 : 0);  // with its line feed
      if (length > kTokenLineSize - 1)
        problems += "line " + std::to_string(lineNo) + ": " + std::to_string(length) + " bytes, more than the reader's " +
                    std::to_string(kTokenLineSize - 1) + "\n";
      ++lineNo;
      lineStart = i + 1;
    }
  }
  FilmPoolScope pool;
  TokenFile file;
  TokenFileInit(&file, 1);
  if (!TokenFileOpen(&file, path.c_str(), 1)) {
    TokenFileDestroy(&file);
    report = "cannot open the file\n";
    return false;
  }
  size_t lines = 0, tokens = 0;
  char token[kTokenLineSize];
  while (TokenFileReadLine(&file) == 1) {
    ++lines;
    int32_t r;
    do {
      r = TokenizerNext(&file.tokenizer, token, sizeof token);
      if (!token[0]) continue;
      ++tokens;
      if (std::strlen(token) >= kTokenSize)
        problems += "token \"" + std::string(token, 20) + "...\" is longer than " + std::to_string(kTokenSize - 1) + "\n";
    } while (r >= 0);
  }
  TokenFileDestroy(&file);
  report = std::to_string(lines) + " lines, " + std::to_string(tokens) + " tokens\n" + problems;
  return problems.empty();
}

void SeedTokens(const fs::path& dir) {
  WriteText(dir / "sample.tok", TokenSampleText());
  WriteText(dir / "lines.tok", TokenText({{"AIRBASE", "Florennes", "ALLIED"}, {"POS", "1000", "2000"}}, "\r\n"));
  WriteText(dir / "long.tok", std::string(1200, 'x') + " tail\n\"unterminated text\nend");
}

void SeedConfig(const fs::path& dir) {
  WriteText(dir / "sample.ini", ConfigText(SampleConfigValues()));
  WriteText(dir / "odd.ini", ".shadows no\r\n.NUMDEER\n.Gamma abc\n.FontSize 99999999999\n.RealSize Yes\r\n[Sound]\n");
}

const Registrar configFormat{Format{
    "config",
    "the configuration file kq7.ini (program folder)",
    WriteConfig,
    100,
    [](const fs::path& p) {
      std::string name = p.filename().string();
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return name == "kq7.ini";
    },
    CheckConfig,
    {{"config", SeedConfig}},
}};

const Registrar tokenFormat{Format{
    "token",
    "generic token files (*.tok): lines of tokens, quoted text, // comments",
    nullptr,
    100,
    [](const fs::path& p) { return HasExtension(p, ".tok"); },
    CheckTokens,
    {{"tokenizer", SeedTokens}},
}};

}  // namespace

std::string TokenText(const std::vector<std::vector<std::string>>& lines, const std::string& lineEnd) {
  std::string text;
  for (const auto& line : lines) {
    for (size_t i = 0; i < line.size(); ++i) {
      if (i) text += ' ';
      text += NeedsQuotes(line[i]) ? "\"" + line[i] + "\"" : line[i];
    }
    text += lineEnd;
  }
  return text;
}

std::vector<std::vector<std::string>> TokenSampleLines() {
  return {{"BRIDGE", "Remagen", "AXIS"}, {"NAME", "Ludendorff bridge"}, {"POS", "-1200.5", "45", "300"}, {"PATH", "data/a.bmp"}};
}

std::string TokenSampleText() {
  return "// sample token file\r\n"
         "BRIDGE Remagen AXIS   // a trailing comment\r\n"
         "\r\n"
         "   \t  \r\n"
         "NAME \"Ludendorff bridge\"\r\n"
         "// a comment line\r\n"
         "\"\"\r\n"
         "POS -1200.5\t45 300\r\n"
         "PATH data/a.bmp";
}

std::string ConfigText(const std::map<std::string, std::string>& values) {
  ConfigValuesRecord saved = ConfigValues;
  ConfigSetDefaults();
  std::string text =
      "// This file contains configuration information used by the game\n"
      "// To reset the values to the factory defaults remove this file\n\n";
  char line[512];
  for (const ConfigKey* k = ConfigKeys; k->name; ++k) {
    if (k->type == kConfigSection) {
      text += std::string("\n[") + k->name + "]\n\n";
      continue;
    }
    auto it = values.find(k->name);
    std::string value = it != values.end() ? it->second : DefaultText(*k);
    std::snprintf(line, sizeof line, ".%-23s %s\n", k->name, value.c_str());
    text += line;
  }
  ConfigValues = saved;
  return text;
}

const std::map<std::string, std::string>& SampleConfigValues() {
  static const std::map<std::string, std::string> values{
      {"NumDeer", "6"}, {"CulturalDetail", "2"}, {"Gamma", "1.300000"}, {"Gore", "Yes"}, {"SimMusicVolume", "90"}};
  return values;
}

}  // namespace datakit
