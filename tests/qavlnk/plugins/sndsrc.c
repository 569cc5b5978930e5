/* A plug-in library of link functions for the tests of the data and control functions: a
   scripted wavesample source, a scripted control source (testsource.h) and a sink. */
#include <string.h>

#include "plugin_exports.h"
#include "qavlen/qavlen.h"
#include "testsource.h"

/* Gives the tests link functions whose answers they can script, and the table that lists them. The
   source and the control keep no state of their own: for each pull, format query or read they
   follow the net on port 0 to a resource object, lock the memory buffer it names and work on the
   script inside it. As the script is changed in place, a test can look there afterwards to see how
   the function was called. Names and port lists come from Describe without a script, while the
   sink answers for itself. */
#define PLUGIN_EXPORT __attribute__((visibility("default")))

static QAVLEN_Result Describe(uint16_t command, void* params, const char* name, uint32_t plugType) {
  switch (command) {
    case LNKCMD_NAME:
      strcpy((char*)params, name);
      return 0;
    case LNKCMD_PORTCOUNT:
      *(uint32_t*)params = 2;
      return 0;
    case LNKCMD_PORTS: {
      LnkPortList* list = (LnkPortList*)params;
      list->count = 2;
      /* Two records are written, so the caller needs room for as many as the port count command
         reports. */
      memset(list->ports, 0, 2 * sizeof(LnkPortRecord));
      list->ports[0].type = 65;
      list->ports[0].accepts = 32;
      strcpy(list->ports[0].name, "Script Resource Socket");
      list->ports[1].type = plugType;
      /* TestSource passes 129 and gets 256; TestControl passes 2 and gets 4. TestSink is the
         counterpart of the first, with type 257 and accepting 128. */
      list->ports[1].accepts = plugType == 129 ? 256 : 4;
      strcpy(list->ports[1].name, "Output Plug");
      return 0;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

/* Locks the script buffer named by the resource object on port 0. */
static QAVLEN_Result LockScript(LnkNetworkBlock* block, uint32_t object, uint32_t* handle, void** at) {
  uint32_t far = 0;
  /* Only the first net on the port counts. Without one the error goes back before anything is
     locked. */
  QAVLEN_Result rc = QAVLEN_FindLNKNet(block, 0, object, 0, &far, NULL);
  if (rc) return rc;
  void* list = NULL;
  if ((rc = QAVLEN_LockMEMBuffer(NULL, block->objectsHandle, QAVLEN_LOCK_SHARED, &list))) return rc;
  /* The names are copied out because the object list must not be read once its lock is given back.
     The struct is zeroed and at most 63 bytes are copied, so each name stays terminated. */
  NamePair name;
  memset(&name, 0, sizeof name);
  memcpy(name.file, ((LnkObjectList*)list)->objects[far].a, 63);
  memcpy(name.record, ((LnkObjectList*)list)->objects[far].b, 63);
  QAVLEN_UnlockMEMBuffer(NULL, block->objectsHandle, QAVLEN_LOCK_SHARED);
  if ((rc = QAVLEN_GetMEMHandle(&name, handle))) return rc;
  /* On success the caller holds a write lock, needed for its counters, and has to release the
     handle; on failure it holds nothing. */
  return QAVLEN_LockMEMBuffer(NULL, *handle, QAVLEN_LOCK_WRITE, at);
}

PLUGIN_EXPORT QAVLEN_Result TestSource(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  if (command <= LNKCMD_PORTS) return Describe(command, params, "Test Source", 129);
  if (command == LNKCMD_INIT || command == LNKCMD_SHUTDOWN || command == LNKCMD_TICK || command == LNKCMD_SETNAMED)
    return 0;
  /* Refused before the script is locked, so there is nothing to release. Past this line the
     command is a pull or a format query. */
  if (command != LNKCMD_TALK && command != LNKCMD_GETFORMAT) return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  uint32_t handle = 0;
  void* at = NULL;
  QAVLEN_Result rc = LockScript(block, object, &handle, &at);
  if (rc) return rc;
  TestSourceScript* s = (TestSourceScript*)at;
  if (command == LNKCMD_GETFORMAT) {
    WaveFormat* f = (WaveFormat*)params;
    memset(f, 0, sizeof *f);
    f->formatTag = 1;
    f->channels = (uint16_t)s->channels;
    f->bitsPerSample = (uint16_t)s->bits;
    f->samplesPerSec = 22050;
    /* Two channels of 16 bits give 4 bytes a block and so 88200 bytes a second. */
    f->blockAlign = (uint16_t)(s->channels * s->bits / 8);
    f->avgBytesPerSec = 22050u * f->blockAlign;
  } else {
    LnkDataRequest* r = (LnkDataRequest*)params;
    /* Counted before the answer is chosen, so pulls that fail are counted as well. */
    s->pulls++;
    s->lastRequested = r->requestedBytes;
    r->returnedBytes = 0;
    /* A scripted answer other than zero wins over the data: no bytes are returned and the position
       stays where it is. */
    if (s->answer) {
      rc = s->answer;
    } else if (s->position >= s->dataBytes) {
      rc = QAVLEN_ERR_NET_OUT_OF_DATA;
    } else {
      uint32_t n = s->dataBytes - s->position;
      if (n > r->requestedBytes) n = r->requestedBytes;
      /* The sample data lies directly behind the script record in the same buffer. */
      memcpy(LnkRequestData(r), (uint8_t*)(s + 1) + s->position, n);
      s->position += n;
      /* Only the reported count is raised, not the bytes copied or the position: 400 bytes with an
         overReport of 100 are reported as 500. */
      r->returnedBytes = n + s->overReport;
    }
  }
  /* Scripted errors come through here too, so the lock is released before they are returned. */
  QAVLEN_UnlockMEMBuffer(NULL, handle, QAVLEN_LOCK_WRITE);
  return rc;
}

PLUGIN_EXPORT QAVLEN_Result TestControl(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  if (command <= LNKCMD_PORTS) return Describe(command, params, "Test Control", 2);
  if (command == LNKCMD_INIT || command == LNKCMD_SHUTDOWN || command == LNKCMD_TICK || command == LNKCMD_SETNAMED)
    return 0;
  if (command != LNKCMD_READ) return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  uint32_t handle = 0;
  void* at = NULL;
  QAVLEN_Result rc = LockScript(block, object, &handle, &at);
  if (rc) return rc;
  TestControlScript* s = (TestControlScript*)at;
  LnkControlValue* v = (LnkControlValue*)params;
  s->reads++;
  s->lastTime = v->timeMs;
  /* With a scripted error the caller's value is left untouched, but the read and its time have
     already been noted. */
  if (s->answer) rc = s->answer;
  else v->value = s->value;
  QAVLEN_UnlockMEMBuffer(NULL, handle, QAVLEN_LOCK_WRITE);
  return rc;
}

/* TestSink: a wavesample data socket that stands for the end of a chain; it pulls nothing. */
PLUGIN_EXPORT QAVLEN_Result TestSink(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  (void)block;
  (void)object;
  switch (command) {
    case LNKCMD_NAME:
      strcpy((char*)params, "Test Sink");
      return 0;
    case LNKCMD_PORTCOUNT:
      *(uint32_t*)params = 1;
      return 0;
    case LNKCMD_PORTS: {
      LnkPortList* list = (LnkPortList*)params;
      list->count = 1;
      memset(list->ports, 0, sizeof(LnkPortRecord));
      list->ports[0].type = 257;
      list->ports[0].accepts = 128;
      strcpy(list->ports[0].name, "Wavesample Data Socket");
      return 0;
    }
    case LNKCMD_INIT:
    case LNKCMD_SHUTDOWN:
    case LNKCMD_TICK:
    case LNKCMD_SETNAMED:
      return 0;
    /* Pulls and reads end up here, as the sink only takes part in a network's start, ticks and
       end. */
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

PLUGIN_EXPORT QAVLEN_Result QAVLEN_Exports(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  /* These have to be spelled exactly like the exported functions, and a new one needs both the
     array size and the count below raised. */
  static const char* const functions[3] = {"TestSource", "TestControl", "TestSink"};
  (void)block;
  (void)object;
  return PluginExportTable(command, params, "SNDSRC.so", functions, 3);
}
