// Runs the world data readers over a text held in memory.
#pragma once

#include <cstring>
#include <string>

#include "app/mem.h"
#include "app/token.h"

namespace worldtest {

template <class Fn>
bool ReadText(const std::string& text, bool commas, Fn read) {
  TokenFile f;
  TokenFileInit(&f, 0);
  if (commas) TokenizerAddWhitespace(&f.tokenizer, ',');
  void* image = PoolAlloc(PoolFILM, text.size() + 1, 0);
  std::memcpy(image, text.data(), text.size());
  TokenFileAdoptImage(&f, image, static_cast<uint32_t>(text.size()));
  bool ok = read(&f);
  TokenFileDestroy(&f);
  return ok;
}

}  // namespace worldtest
