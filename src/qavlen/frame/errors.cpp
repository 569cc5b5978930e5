// The result codes' texts and the export that writes them.
#include <cstdio>
#include <cstring>

#include "qavlen/frame/frame.h"

namespace {

// Turns a numeric result code into a line of text for the caller's buffer. A lookup walks a
// constant table of code and text pairs; the sized export formats what it finds, or a fallback
// text, and also tells its caller whether the code was known. The unsized export is the same call
// with a fixed buffer length. Nothing here changes after start-up, so no lock is taken and no
// service has to be open.
struct CodeText {
  // Compared for exact equality, so a code lying between two rows is unknown and is not rounded to
  // a neighbour.
  uint32_t code;
  // Points to a string literal, which lives as long as the program and is never freed. It reaches
  // the formatter as an argument, not as the format, so a percent sign in a text would print as it
  // stands.
  const char* text;
};

// The rows are grouped by service and run in ascending order for the reader's sake; the search
// does not depend on it. Each code must stay unique, because the first match wins and a second row
// with the same code would never be reached. A new text must also fit QAVLEN_ERROR_STRING_BYTES
// together with its prefix, the number and the ending zero, or the unsized export would cut it
// short. Success has a row of its own, so code 0 counts as known.
constexpr CodeText kTexts[] = {
    {0, "No Error!"},
    {1, "INIT - Digital Audio Driver In Use By Another Application!"},
    {2, "INIT - No Digital Audio Driver Installed!"},
    {100, "GENERAL - Out Of Memory!"},
    {101, "GENERAL - Invalid Argument!"},
    {102, "GENERAL - Error Opening File!"},
    {103, "GENERAL - Error Creating File!"},
    {104, "GENERAL - File Not Found!"},
    {105, "GENERAL - File Read Error!"},
    {106, "GENERAL - File Write Error!"},
    {107, "GENERAL - File Seek Error!"},
    {108, "GENERAL - Bad Path Or Filename!"},
    {109, "GENERAL - Disk Is Full!"},
    {110, "GENERAL - Disk Is Write Protected!"},
    {200, "PREFS - Unknown Preference ID!"},
    {201, "PREFS - Can't Change Preference While Associated Service Is Active!"},
    {202, "PREFS - Preference Value Is Out Of Range!"},
    {300, "MEMMGR - Service Is Not Active!"},
    {301, "MEMMGR - Service Already Active!"},
    {302, "MEMMGR - Can't Allocate Memory For Fixed Heap!"},
    {303, "MEMMGR - Can't Allocate Memory For Variable Heap!"},
    {304, "MEMMGR - Can't Allocate Memory For Directory!"},
    {305, "MEMMGR - Directory Is Full!"},
    {306, "MEMMGR - Out Of Windows Global Memory!"},
    {307, "MEMMGR - Out Of Fixed Heap Memory!"},
    {308, "MEMMGR - Out Of Variable Heap Memory!"},
    {309, "MEMMGR - Out Of User Memory!"},
    {310, "MEMMGR - Buffer With Same Name Already Exists!"},
    {311, "MEMMGR - Record Not Found!"},
    {312, "MEMMGR - Buffer Is Already Unlocked!"},
    {313, "MEMMGR - Request For User Memory Buffer Without User Memory Hooks!"},
    {314, "MEMMGR - Invalid Target Memory Space!"},
    {315, "MEMMGR - Can't Allocate Buffer With Zero Size!"},
    {316, "MEMMGR - Buffer Already Locked For Write Access!"},
    {317, "MEMMGR - Invalid Buffer Locking Flag!"},
    {400, "LNKMGR - Service Is Inactive!"},
    {401, "LNKMGR - Service Is Already Active!"},
    {402, "LNKMGR - Can't Allocate Memory For Directory!"},
    {403, "LNKMGR - Directory Is Full!"},
    {404, "LNKMGR - Record Not Found!"},
    {405, "LNKMGR - Bad Or Incomplete Function Name!"},
    {406, "LNKMGR - Could Not Find Function Module!"},
    {407, "LNKMGR - Could Not Find Function!"},
    {408, "LNKMGR - Could Not Find Port!"},
    {409, "LNKMGR - Could Not Find Connecting Net!"},
    {410, "LNKMGR - Can't Send Command To Non-Function Object!"},
    {411, "LNKMGR - Not A Broadcastable Command!"},
    {412, "LNKMGR - Bad Index Into QAVLEN_LNKNETWORK Structure!"},
    {500, "LNKNET - Unknown Or Unsupported Command!"},
    {501, "LNKNET - Link Function Ran Out Of Data!"},
    {502, "LNKNET - Open Port That Requires A Connection!"},
    {503, "LNKNET - Link Function Has Not Been Initialized!"},
    {504, "LNKNET - Link Function Already Initialized!"},
    {505, "LNKNET - Incompatible Port Connection!"},
    {506, "LNKNET - Invalid Port Specification!"},
    {507, "LNKNET - All Objects In Sequence List Are Not Compatible!"},
    {600, "DIGOUT - Service Is Inactive!"},
    {601, "DIGOUT - Service Is Already Active!"},
    {602, "DIGOUT - Could Not Allocate Logical Voice!"},
    {603, "DIGOUT - Voice Is Not Playing!"},
    {604, "DIGOUT - Voice Is Not Allocated!"},
    {605, "DIGOUT - The Voice Number Is Invalid!"},
    {606, "DIGOUT - The Resource Is Not A Supported Digital Audio File!"},
    {607, "DIGOUT - Unsupported Audio Compression System!"},
    {608, "DIGOUT - Unsupported Bits Per Sample!"},
    {609, "DIGOUT - Voice Is Not Streaming!"},
    {610, "DIGOUT - Voice Volume Value Is Invalid!"},
    {611, "DIGOUT - Voice Frequency Value Is Invalid!"},
    {612, "DIGOUT - Voice Pan Value Is Invalid!"},
    {613, "DIGOUT - Undefined Sound Group!"},
    {614, "DIGOUT - Can't Start Deferred Operation Thread!"},
    {700, "MIXER - Service Is Inactive!"},
    {701, "MIXER - Service Is Already Active!"},
    {702, "MIXER - Could Not Allocate Memory For Mix Ahead Buffer!"},
    {703, "MIXER - Could Not Open Interface To DirectSound Primary Buffer!"},
    {704, "MIXER - Could Not Allocate A DirectSound Secondary Buffer!"},
    {705, "MIXER - Error Getting DirectSound Capabilities!"},
    {706, "MIXER - Voice Is Inactive!"},
    {707, "MIXER - Voice Is Not Allocated!"},
    {708, "MIXER - Voice Number Is Invalid!"},
    {709, "MIXER - Volume Setting Invalid!"},
    {710, "MIXER - Frequency Setting Invalid!"},
    {711, "MIXER - Pan Setting Invalid!"},
    {712, "MIXER - No DirectSound Support For This Format!"},
    {713, "MIXER - Could Not Create Interface To DirectSound3D Listener!"},
    {714, "MIXER - Could Not Create Interface To DirectSound3D Buffer!"},
    {715, "MIXER - DirectSound Buffer Lost!"},
    {716, "MIXER - Function Invalid For Current Object State!"},
    {717, "MIXER - Control Is Unavailable!"},
    {718, "MIXER - Could Not Open WAV Driver!"},
    {719, "MIXER - Could Not Get WAV Device Capabilities!"},
    {720, "MIXER - Could Not Get Timer Capabilities!"},
    {721, "MIXER - Timer Resolution Insufficient For Internal Mixer!"},
    {722, "MIXER - Could Not Allocate Mixer Output Buffer!"},
    {723, "MIXER - Could Not Allocate Secondary Buffer!"},
    {724, "MIXER - Could Not Start Multimedia Timer!"},
    {725, "MIXER - Selected Mixer Is Not Compatible With This Operation!"},
    {800, "TIMER - Service Is Inactive!"},
    {801, "TIMER - Service Is Already Active!"},
    {802, "TIMER - Could Not Allocate Buffer For Timer Structures!"},
    {803, "TIMER - Could Not Load Virtual Timer VxD!"},
    {804, "TIMER - Unknown Virtual Timer VxD Command!"},
    {805, "TIMER - Invalid Argument In Virtual Timer VxD!"},
    {806, "TIMER - Virtual Timer Services Are Already Active!"},
    {807, "TIMER - Virtual Timer Services Could Not Allocate Memory!"},
    {808, "TIMER - Virtual Timer Services Can't Set Minimum Resolution!"},
    {809, "TIMER - Bad Virtual Timer Preference ID!"},
    {810, "TIMER - No Virtual Timers Left!"},
    {811, "TIMER - Bad Virtual Timer Rate!"},
    {812, "TIMER - Bad Virtual Timer Randomizer Value!"},
    {813, "TIMER - Invalid Or Inactive Virtual Timer!"},
    {814, "TIMER - Virtual Timer Needs A Callback Function!"},
    {815, "TIMER - Unknown Error In Virtual Timer VxD!"},
    {900, "LIBMGR - Not An QAVLEN Library File!"},
    {901, "LIBMGR - Directory Chunk Not Found!"},
    {902, "LIBMGR - Record Not Found!"},
    {903, "LIBMGR - Filename Is Too Long!"},
    {904, "LIBMGR - Record Name Is Too Long!"},
    {905, "LIBMGR - Not An IFF Record!"},
    {906, "LIBMGR - Library Directory Is Corrupt!"},
    {1000, "IFFMGR - Form Already Open!"},
    {1001, "IFFMGR - No Form Open!"},
    {1002, "IFFMGR - Chunk Already Open!"},
    {1003, "IFFMGR - No Chunk Open!"},
    {1004, "IFFMGR - Chunk Not Found!"},
    {1005, "IFFMGR - Unsupported File Type!"},
    {1006, "IFFMGR - Unsupported Compression Type!"},
    {1007, "IFFMGR - End Of Chunk!"},
    {10000, "FAILURE - QAVLEN Code Failure!"},
    {10001, "FAILURE - DirectSound Code Failure!"},
};

// Gives the table's own text, or null for a code without a row, so callers have to test the result
// before printing it. For example, 609 yields the "Voice Is Not Streaming" text, while 318 falls
// between the memory and link groups and yields null.
const char* TextOf(uint32_t code) {
  // A linear scan: an unknown code costs a pass over the whole table.
  for (const CodeText& t : kTexts)
    if (t.code == code) return t.text;
  // Null, not a fallback text, lets the caller both choose the wording and report the code as
  // unknown.
  return nullptr;
}

}  // namespace

extern "C" {

// The return value is a yes or no, 1 for a code in the table and 0 for one outside it. It is not a
// result code, where 0 means success, so it must not be tested like one. It depends on the code
// alone: a missing buffer or a shortened text does not change it.
uint32_t QAVLEN_GetErrorStringSized(uint32_t code, char* buffer, uint32_t size) {
  // Looked up before the buffer is examined, so a caller can pass null just to ask whether a code
  // is known.
  const char* text = TextOf(code);
  // With no buffer or a size of 0 nothing is written, not even an ending zero. Otherwise the text
  // is cut to fit and always terminated: code 609 with a size of 16 leaves "QAVLEN 609: DIG", 15
  // characters and the zero. An unknown code such as 99 still gives a full line, "QAVLEN 99:
  // Unknown Result Code!". The cast makes the argument match the %lu format whatever type uint32_t
  // is.
  if (buffer && size > 0)
    std::snprintf(buffer, size, "QAVLEN %lu: %s", static_cast<unsigned long>(code), text ? text : "Unknown Result Code!");
  return text ? 1 : 0;
}

// The real size of the buffer can't be checked here, so the caller must supply at least the
// constant's number of bytes. A null buffer is accepted and only the known or unknown answer comes
// back.
uint32_t QAVLEN_GetErrorString(uint32_t code, char* buffer) {
  // The caller's buffer holds QAVLEN_ERROR_STRING_BYTES: no text is longer.
  return QAVLEN_GetErrorStringSized(code, buffer, QAVLEN_ERROR_STRING_BYTES);
}

}  // extern "C"
