// Shared set-up of the link tests: MEM and LNK open, and a builder of object and net lists.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qavlen/qavlen.h"

namespace lnktest {

// Builds the records the link library takes and hands them over in its interface form. The record
// makers start from zeroed structs and copy at most one byte less than a field holds, so a name
// that is too long is cut and still ends in a zero. NetDescription gathers objects and nets, and
// its Create packs both into byte buffers for the library. LnkTest opens the memory service before
// the link service and closes them in reverse, and its helpers send single commands to one object
// or to a whole network.
inline LnkObjectRecord Object(uint32_t kind, const std::string& a, const std::string& b = "") {
  LnkObjectRecord o{};
  o.kind = kind;
  std::strncpy(o.a, a.c_str(), sizeof o.a - 1);
  std::strncpy(o.b, b.c_str(), sizeof o.b - 1);
  return o;
}

// Builtin("NOT") names the function QAVLEN_DOLNK_NOT of the internal module.
inline LnkObjectRecord Builtin(const std::string& function) {
  return Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_" + function);
}
inline LnkObjectRecord Named(const std::string& name) { return Object(LNKOBJ_NAMEDVALUE, name); }

// An object list and a net list in the library's interface form.
struct NetDescription {
  std::vector<LnkObjectRecord> objects;
  std::vector<LnkNetRecord> nets;

  // The index returned is the object's number in Join and in every later command; the first object
  // is 0.
  uint32_t Add(const LnkObjectRecord& o) {
    objects.push_back(o);
    return uint32_t(objects.size() - 1);
  }
  // Indices and ports are not checked here, so a test can describe a net that the library has to
  // refuse.
  void Join(uint32_t a, uint32_t pa, uint32_t b, uint32_t pb) { nets.push_back({a, pa, b, pb}); }

  std::vector<uint8_t> ObjectList() const {
    // A four-byte count, the records, and one zeroed record to spare, so even an empty list has a
    // whole record behind its count.
    std::vector<uint8_t> out(4 + objects.size() * sizeof(LnkObjectRecord) + sizeof(LnkObjectRecord));
    uint32_t n = uint32_t(objects.size());
    std::memcpy(out.data(), &n, 4);
    // An empty vector may give a null pointer, which memcpy does not allow even for zero bytes.
    if (n) std::memcpy(out.data() + 4, objects.data(), n * sizeof(LnkObjectRecord));
    return out;
  }
  std::vector<uint8_t> NetList() const {
    std::vector<uint8_t> out(4 + nets.size() * sizeof(LnkNetRecord) + sizeof(LnkNetRecord));
    uint32_t n = uint32_t(nets.size());
    std::memcpy(out.data(), &n, 4);
    if (n) std::memcpy(out.data() + 4, nets.data(), n * sizeof(LnkNetRecord));
    return out;
  }
  QAVLEN_Result Create(uint32_t* network) const {
    auto o = ObjectList();
    auto n = NetList();
    return QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(o.data()),
                                   reinterpret_cast<const LnkNetList*>(n.data()), network);
  }
};

inline LnkControlValue Control(uint32_t port, uint32_t timeMs = 0, uint32_t value = 0) {
  return LnkControlValue{port, timeMs, value};
}

inline LnkNamedValue NamedValue(const std::string& name, uint32_t value) {
  LnkNamedValue v{};
  std::strncpy(v.name, name.c_str(), sizeof v.name - 1);
  v.value = value;
  return v;
}

// MEM (small heaps) and LNK open for one test; both closed again with the preferences back.
class LnkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QAVLEN_SetPref(101, 1u << 18), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_SetPref(102, 1u << 19), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_OpenMEMServices(), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_OpenLNKServices(), QAVLEN_OK);
  }
  void TearDown() override {
    QAVLEN_CloseLNKServices();
    QAVLEN_CloseMEMServices();
    QAVLEN_SetPref(101, 131072);
    QAVLEN_SetPref(102, 131072);
    // SetUp does not touch this preference; it is put back for tests that change it themselves.
    QAVLEN_SetPref(200, 64);
  }
  // Bytes in use in a heap, to show that nothing is left behind.
  static uint32_t Used(uint16_t space) {
    uint32_t used = 0, free = 0;
    EXPECT_EQ(QAVLEN_GetMEMStatus(space, &used, &free), QAVLEN_OK);
    return used;
  }
  uint32_t Make(const NetDescription& d) {
    uint32_t network = 0;
    // EXPECT, since ASSERT can only leave a function that returns void.
    EXPECT_EQ(d.Create(&network), QAVLEN_OK);
    return network;
  }
  static QAVLEN_Result Read(uint32_t network, uint32_t object, uint32_t port, uint32_t timeMs, uint32_t* value) {
    LnkControlValue v = Control(port, timeMs);
    // The value is handed back even when the read fails, and is then 0 unless the function wrote
    // to it, so callers have to look at the result first.
    QAVLEN_Result rc = QAVLEN_SendLNKNetFunc(LNKCMD_READ, &v, network, object);
    *value = v.value;
    return rc;
  }
  static QAVLEN_Result Write(uint32_t network, uint32_t object, uint32_t port, uint32_t value) {
    LnkControlValue v = Control(port, 0, value);
    return QAVLEN_SendLNKNetFunc(LNKCMD_WRITE, &v, network, object);
  }
  static QAVLEN_Result SetNamed(uint32_t network, const std::string& name, uint32_t value) {
    LnkNamedValue v = NamedValue(name, value);
    return QAVLEN_SendLNKNetwork(LNKCMD_SETNAMED, &v, network);
  }
};

}  // namespace lnktest
