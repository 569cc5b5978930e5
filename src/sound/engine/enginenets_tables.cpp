// The engine and wind network descriptions' object and net lists, as the build hands them to
// the audio library. Each net runs from a source (object A, port A) to the socket it feeds
// (object B, port B); objects that are not link functions have the single port 0. The record
// column is the record a resource list does not choose per aircraft ("" when it does, or when
// the object keeps its names).
#include "sound/engine/enginenets.h"

const EngineObjectDescription PistonObjects[61] = {
    {LNKOBJ_NAMEDVALUE, "RPM", "", ""},  // 0 engine speed
    {LNKOBJ_NAMEDVALUE, "DAMAGE", "", ""},  // 1 engine damage
    {LNKOBJ_NAMEDVALUE, "TORQUE", "", ""},  // 2 engine load (torque)
    {LNKOBJ_CONSTVALUE, "MODE0.PRE", "", "MODE0.PRE"},  // 3 mode constant of the trigger envelopes and the propeller server
    {LNKOBJ_CONSTVALUE, "MODE2.PRE", "", "MODE2.PRE"},  // 4 mode constant of the two selector envelopes
    {LNKOBJ_RESOURCE, "TRIGGER.ENV", "", "TRIGGER1.ENV"},  // 5 shape of both trigger envelopes
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 6 damage envelope: DAMAGE to the random input of both trigger envelopes
    {LNKOBJ_RESOURCE, "DAMAGE.ENV", "", "DAMAGE.ENV"},  // 7 damage envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_OSC", ""},  // 8 firing pulse oscillator
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 9 rate envelope: RPM to the pulse rate
    {LNKOBJ_RESOURCE, "RPM.ENV", "", ""},  // 10 rate envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 11 idle envelope: RPM to the pulse randomness
    {LNKOBJ_RESOURCE, "IDLE.ENV", "", "IDLE1.ENV"},  // 12 idle envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_DIST16", ""},  // 13 splits each pulse to the ignition and compression chains
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 14 ignition trigger envelope
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLDEMUX", ""},  // 15 routes an ignition trigger to one of four ignition servers
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 16 ignition selector envelope: RPM to the server and data selector
    {LNKOBJ_RESOURCE, "IGN-RPM.ENV", "", ""},  // 17 ignition selector envelope shape
    {LNKOBJ_CONSTVALUE, "IGN-RPM.PRE", "", "IGN-RPM1.PRE"},  // 18 random input of the ignition selector envelope
    {LNKOBJ_RESOURCE, "IGNITION1.WAV", "", ""},  // 19 ignition wave 1
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 20 ignition server 1
    {LNKOBJ_RESOURCE, "IGNITION2.WAV", "", ""},  // 21 ignition wave 2
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 22 ignition server 2
    {LNKOBJ_RESOURCE, "IGNITION3.WAV", "", ""},  // 23 ignition wave 3
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 24 ignition server 3
    {LNKOBJ_RESOURCE, "IGNITION4.WAV", "", ""},  // 25 ignition wave 4
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 26 ignition server 4
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_DATAMUX", ""},  // 27 ignition data multiplexer
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_NLA", ""},  // 28 ignition non-linear amplifier
    {LNKOBJ_RESOURCE, "IGNTORQUE.TBL", "", "IGN-TORQUE1.TBL"},  // 29 ignition conversion table
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 30 ignition load envelope: TORQUE to the non-linearity
    {LNKOBJ_RESOURCE, "IGNTORQUE.ENV", "", "IGN-TORQUE1.ENV"},  // 31 ignition load envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 32 compression trigger envelope
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLDEMUX", ""},  // 33 routes a compression trigger to one of four compression servers
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 34 compression selector envelope: RPM to the server and data selector
    {LNKOBJ_RESOURCE, "CMP-RPM.ENV", "", ""},  // 35 compression selector envelope shape
    {LNKOBJ_CONSTVALUE, "CMP-RPM.PRE", "", "CMP-RPM1.PRE"},  // 36 random input of the compression selector envelope
    {LNKOBJ_RESOURCE, "COMPRESS1.WAV", "", ""},  // 37 compression wave 1
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 38 compression server 1
    {LNKOBJ_RESOURCE, "COMPRESS2.WAV", "", ""},  // 39 compression wave 2
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 40 compression server 2
    {LNKOBJ_RESOURCE, "COMPRESS3.WAV", "", ""},  // 41 compression wave 3
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 42 compression server 3
    {LNKOBJ_RESOURCE, "COMPRESS4.WAV", "", ""},  // 43 compression wave 4
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 44 compression server 4
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_DATAMUX", ""},  // 45 compression data multiplexer
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_NLA", ""},  // 46 compression non-linear amplifier
    {LNKOBJ_RESOURCE, "CMPTORQUE.TBL", "", "CMP-TORQUE1.TBL"},  // 47 compression conversion table
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 48 compression load envelope: TORQUE to the non-linearity
    {LNKOBJ_RESOURCE, "CMPTORQUE.ENV", "", "CMP-TORQUE1.ENV"},  // 49 compression load envelope shape
    {LNKOBJ_RESOURCE, "PROP.WAV", "", ""},  // 50 propeller loop wave
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 51 propeller server (loop mode)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_VOL", ""},  // 52 propeller volume
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 53 propeller volume envelope: RPM to the volume
    {LNKOBJ_RESOURCE, "PROPVOL.ENV", "", "PROP-VOL1.ENV"},  // 54 propeller volume envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_PITCH", ""},  // 55 propeller pitch
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 56 propeller pitch envelope: RPM to the pitch
    {LNKOBJ_RESOURCE, "PROPPITCH.ENV", "", "PROP-PITCH1.ENV"},  // 57 propeller pitch envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_MIX", ""},  // 58 mixer: ignition (channel 1), compression (2), propeller (3)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_DRIVE", ""},  // 59 driver: the engine voice
    {LNKOBJ_RESOURCE, "ENGINE.WCS", "", ""},  // 60 voice request buffer
};

const LnkNetRecord PistonNets[82] = {
    {1, 0, 6, 0},  // 1 DAMAGE -> 6 CTRLENV, 0 Control Input Socket
    {7, 0, 6, 1},  // 7 DAMAGE.ENV -> 6 CTRLENV, 1 Envelope Resource Socket
    {0, 0, 8, 1},  // 0 RPM -> 8 OSC, 1 On/Off Gate Socket
    {0, 0, 9, 0},  // 0 RPM -> 9 CTRLENV, 0 Control Input Socket
    {10, 0, 9, 1},  // 10 RPM.ENV -> 9 CTRLENV, 1 Envelope Resource Socket
    {9, 5, 8, 0},  // 9 CTRLENV, 5 Control Output Plug -> 8 OSC, 0 Rate Control Socket
    {0, 0, 11, 0},  // 0 RPM -> 11 CTRLENV, 0 Control Input Socket
    {12, 0, 11, 1},  // 12 IDLE.ENV -> 11 CTRLENV, 1 Envelope Resource Socket
    {11, 5, 8, 2},  // 11 CTRLENV, 5 Control Output Plug -> 8 OSC, 2 Random Control Socket
    {8, 3, 13, 0},  // 8 OSC, 3 Pulse Control Plug -> 13 DIST16, 0 Control Input Socket
    {13, 1, 14, 0},  // 13 DIST16, 1 Control Output Plug 1 -> 14 CTRLENV, 0 Control Input Socket
    {13, 2, 32, 0},  // 13 DIST16, 2 Control Output Plug 2 -> 32 CTRLENV, 0 Control Input Socket
    {5, 0, 14, 1},  // 5 TRIGGER.ENV -> 14 CTRLENV, 1 Envelope Resource Socket
    {6, 5, 14, 2},  // 6 CTRLENV, 5 Control Output Plug -> 14 CTRLENV, 2 Random Control Input Socket
    {3, 0, 14, 3},  // 3 MODE0.PRE -> 14 CTRLENV, 3 Mode Control Input Socket
    {14, 5, 15, 0},  // 14 CTRLENV, 5 Control Output Plug -> 15 CTRLDEMUX, 0 Input Control Socket
    {0, 0, 16, 0},  // 0 RPM -> 16 CTRLENV, 0 Control Input Socket
    {17, 0, 16, 1},  // 17 IGN-RPM.ENV -> 16 CTRLENV, 1 Envelope Resource Socket
    {18, 0, 16, 2},  // 18 IGN-RPM.PRE -> 16 CTRLENV, 2 Random Control Input Socket
    {4, 0, 16, 3},  // 4 MODE2.PRE -> 16 CTRLENV, 3 Mode Control Input Socket
    {16, 5, 15, 1},  // 16 CTRLENV, 5 Control Output Plug -> 15 CTRLDEMUX, 1 Selector Control Socket
    {16, 5, 27, 8},  // 16 CTRLENV, 5 Control Output Plug -> 27 DATAMUX, 8 Selector Control Socket
    {15, 3, 20, 1},  // 15 CTRLDEMUX, 3 Output Control Plug 1 -> 20 SINGLESERVE, 1 Trigger Control Socket
    {15, 4, 22, 1},  // 15 CTRLDEMUX, 4 Output Control Plug 2 -> 22 SINGLESERVE, 1 Trigger Control Socket
    {15, 5, 24, 1},  // 15 CTRLDEMUX, 5 Output Control Plug 3 -> 24 SINGLESERVE, 1 Trigger Control Socket
    {15, 6, 26, 1},  // 15 CTRLDEMUX, 6 Output Control Plug 4 -> 26 SINGLESERVE, 1 Trigger Control Socket
    {19, 0, 20, 0},  // 19 IGNITION1.WAV -> 20 SINGLESERVE, 0 Wavesample Resource Socket
    {20, 3, 27, 0},  // 20 SINGLESERVE, 3 Wavesample Data Plug -> 27 DATAMUX, 0 Wavesample Data Socket 1
    {21, 0, 22, 0},  // 21 IGNITION2.WAV -> 22 SINGLESERVE, 0 Wavesample Resource Socket
    {22, 3, 27, 1},  // 22 SINGLESERVE, 3 Wavesample Data Plug -> 27 DATAMUX, 1 Wavesample Data Socket 2
    {23, 0, 24, 0},  // 23 IGNITION3.WAV -> 24 SINGLESERVE, 0 Wavesample Resource Socket
    {24, 3, 27, 2},  // 24 SINGLESERVE, 3 Wavesample Data Plug -> 27 DATAMUX, 2 Wavesample Data Socket 3
    {25, 0, 26, 0},  // 25 IGNITION4.WAV -> 26 SINGLESERVE, 0 Wavesample Resource Socket
    {26, 3, 27, 3},  // 26 SINGLESERVE, 3 Wavesample Data Plug -> 27 DATAMUX, 3 Wavesample Data Socket 4
    {27, 10, 28, 0},  // 27 DATAMUX, 10 Wavesample Data Plug -> 28 NLA, 0 Wavesample Data Socket
    {29, 0, 28, 1},  // 29 IGNTORQUE.TBL -> 28 NLA, 1 Conversion Table Socket
    {2, 0, 30, 0},  // 2 TORQUE -> 30 CTRLENV, 0 Control Input Socket
    {31, 0, 30, 1},  // 31 IGNTORQUE.ENV -> 30 CTRLENV, 1 Envelope Resource Socket
    {30, 5, 28, 2},  // 30 CTRLENV, 5 Control Output Plug -> 28 NLA, 2 Non-Linearity Control Socket
    {5, 0, 32, 1},  // 5 TRIGGER.ENV -> 32 CTRLENV, 1 Envelope Resource Socket
    {6, 5, 32, 2},  // 6 CTRLENV, 5 Control Output Plug -> 32 CTRLENV, 2 Random Control Input Socket
    {3, 0, 32, 3},  // 3 MODE0.PRE -> 32 CTRLENV, 3 Mode Control Input Socket
    {32, 5, 33, 0},  // 32 CTRLENV, 5 Control Output Plug -> 33 CTRLDEMUX, 0 Input Control Socket
    {0, 0, 34, 0},  // 0 RPM -> 34 CTRLENV, 0 Control Input Socket
    {35, 0, 34, 1},  // 35 CMP-RPM.ENV -> 34 CTRLENV, 1 Envelope Resource Socket
    {36, 0, 34, 2},  // 36 CMP-RPM.PRE -> 34 CTRLENV, 2 Random Control Input Socket
    {4, 0, 34, 3},  // 4 MODE2.PRE -> 34 CTRLENV, 3 Mode Control Input Socket
    {34, 5, 33, 1},  // 34 CTRLENV, 5 Control Output Plug -> 33 CTRLDEMUX, 1 Selector Control Socket
    {34, 5, 45, 8},  // 34 CTRLENV, 5 Control Output Plug -> 45 DATAMUX, 8 Selector Control Socket
    {33, 3, 38, 1},  // 33 CTRLDEMUX, 3 Output Control Plug 1 -> 38 SINGLESERVE, 1 Trigger Control Socket
    {33, 4, 40, 1},  // 33 CTRLDEMUX, 4 Output Control Plug 2 -> 40 SINGLESERVE, 1 Trigger Control Socket
    {33, 5, 42, 1},  // 33 CTRLDEMUX, 5 Output Control Plug 3 -> 42 SINGLESERVE, 1 Trigger Control Socket
    {33, 6, 44, 1},  // 33 CTRLDEMUX, 6 Output Control Plug 4 -> 44 SINGLESERVE, 1 Trigger Control Socket
    {37, 0, 38, 0},  // 37 COMPRESS1.WAV -> 38 SINGLESERVE, 0 Wavesample Resource Socket
    {38, 3, 45, 0},  // 38 SINGLESERVE, 3 Wavesample Data Plug -> 45 DATAMUX, 0 Wavesample Data Socket 1
    {39, 0, 40, 0},  // 39 COMPRESS2.WAV -> 40 SINGLESERVE, 0 Wavesample Resource Socket
    {40, 3, 45, 1},  // 40 SINGLESERVE, 3 Wavesample Data Plug -> 45 DATAMUX, 1 Wavesample Data Socket 2
    {41, 0, 42, 0},  // 41 COMPRESS3.WAV -> 42 SINGLESERVE, 0 Wavesample Resource Socket
    {42, 3, 45, 2},  // 42 SINGLESERVE, 3 Wavesample Data Plug -> 45 DATAMUX, 2 Wavesample Data Socket 3
    {43, 0, 44, 0},  // 43 COMPRESS4.WAV -> 44 SINGLESERVE, 0 Wavesample Resource Socket
    {44, 3, 45, 3},  // 44 SINGLESERVE, 3 Wavesample Data Plug -> 45 DATAMUX, 3 Wavesample Data Socket 4
    {45, 10, 46, 0},  // 45 DATAMUX, 10 Wavesample Data Plug -> 46 NLA, 0 Wavesample Data Socket
    {47, 0, 46, 1},  // 47 CMPTORQUE.TBL -> 46 NLA, 1 Conversion Table Socket
    {2, 0, 48, 0},  // 2 TORQUE -> 48 CTRLENV, 0 Control Input Socket
    {49, 0, 48, 1},  // 49 CMPTORQUE.ENV -> 48 CTRLENV, 1 Envelope Resource Socket
    {48, 5, 46, 2},  // 48 CTRLENV, 5 Control Output Plug -> 46 NLA, 2 Non-Linearity Control Socket
    {50, 0, 51, 0},  // 50 PROP.WAV -> 51 SINGLESERVE, 0 Wavesample Resource Socket
    {0, 0, 51, 1},  // 0 RPM -> 51 SINGLESERVE, 1 Trigger Control Socket
    {3, 0, 51, 2},  // 3 MODE0.PRE -> 51 SINGLESERVE, 2 Mode Control Socket
    {51, 3, 52, 0},  // 51 SINGLESERVE, 3 Wavesample Data Plug -> 52 VOL, 0 Wavesample Data Socket
    {0, 0, 53, 0},  // 0 RPM -> 53 CTRLENV, 0 Control Input Socket
    {54, 0, 53, 1},  // 54 PROPVOL.ENV -> 53 CTRLENV, 1 Envelope Resource Socket
    {53, 5, 52, 1},  // 53 CTRLENV, 5 Control Output Plug -> 52 VOL, 1 Volume Control Socket
    {52, 2, 55, 0},  // 52 VOL, 2 Wavesample Data Plug -> 55 PITCH, 0 Wavesample Data Socket
    {0, 0, 56, 0},  // 0 RPM -> 56 CTRLENV, 0 Control Input Socket
    {57, 0, 56, 1},  // 57 PROPPITCH.ENV -> 56 CTRLENV, 1 Envelope Resource Socket
    {56, 5, 55, 1},  // 56 CTRLENV, 5 Control Output Plug -> 55 PITCH, 1 Pitch Control Socket
    {28, 3, 58, 0},  // 28 NLA, 3 Wavesample Data Plug -> 58 MIX, 0 Channel 1 Wavesample Socket
    {46, 3, 58, 1},  // 46 NLA, 3 Wavesample Data Plug -> 58 MIX, 1 Channel 2 Wavesample Socket
    {55, 2, 58, 2},  // 55 PITCH, 2 Wavesample Data Plug -> 58 MIX, 2 Channel 3 Wavesample Socket
    {58, 8, 59, 0},  // 58 MIX, 8 Mixer Wavesample Output -> 59 DRIVE, 0 Wavesample Data Socket
    {60, 0, 59, 1},  // 60 ENGINE.WCS -> 59 DRIVE, 1 Wavecontrol Resource Socket
};

const EngineObjectDescription JetObjects[44] = {
    {LNKOBJ_NAMEDVALUE, "RPM", "", ""},  // 0 engine speed
    {LNKOBJ_NAMEDVALUE, "DAMAGE", "", ""},  // 1 engine damage
    {LNKOBJ_NAMEDVALUE, "TORQUE", "", ""},  // 2 engine load (torque)
    {LNKOBJ_CONSTVALUE, "MODE0.PRE", "", "MODE0.PRE"},  // 3 mode constant of all servers
    {LNKOBJ_RESOURCE, "ME262ENGINE.WAV", "", "ME262ENGINE.WAV"},  // 4 engine wave
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 5 engine server (loop mode)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_VOL", ""},  // 6 engine volume
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 7 engine volume envelope: DAMAGE to the volume
    {LNKOBJ_RESOURCE, "ME262ENGINEVOL.ENV", "", "ME262ENGINEVOL.ENV"},  // 8 engine volume envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_PITCH", ""},  // 9 engine pitch
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 10 engine pitch envelope: RPM to the pitch
    {LNKOBJ_RESOURCE, "ME262ENGINEPITCH.ENV", "", "ME262ENGINEPITCH.ENV"},  // 11 engine pitch envelope shape
    {LNKOBJ_RESOURCE, "ME262DAMAGE1.WAV", "", "ME262DAMAGE2.WAV"},  // 12 damage wave 1
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 13 damage server 1 (loop mode)
    {LNKOBJ_RESOURCE, "ME262DAMAGE2.WAV", "", "ME262DAMAGE2.WAV"},  // 14 damage wave 2
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 15 damage server 2 (loop mode)
    {LNKOBJ_RESOURCE, "ME262DAMAGE3.WAV", "", "ME262DAMAGE2.WAV"},  // 16 damage wave 3
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 17 damage server 3 (loop mode)
    {LNKOBJ_RESOURCE, "ME262DAMAGE4.WAV", "", "ME262DAMAGE2.WAV"},  // 18 damage wave 4
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 19 damage server 4 (loop mode)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_DATAMUX", ""},  // 20 damage data multiplexer
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 21 damage selector envelope: DAMAGE to the data selector
    {LNKOBJ_RESOURCE, "ME262DAMAGESEL.ENV", "", "ME262DAMAGESEL.ENV"},  // 22 damage selector envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_VOL", ""},  // 23 damage volume
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 24 damage volume envelope: DAMAGE to the volume
    {LNKOBJ_RESOURCE, "ME262DAMAGEVOL.ENV", "", "ME262DAMAGEVOL.ENV"},  // 25 damage volume envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_PITCH", ""},  // 26 damage pitch
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 27 damage pitch envelope: RPM to the pitch
    {LNKOBJ_RESOURCE, "ME262DAMAGEPITCH.ENV", "", "ME262DAMAGEPITCH.ENV"},  // 28 damage pitch envelope shape
    {LNKOBJ_RESOURCE, "ME262RUMBLE.WAV", "", "ME262RUMBLE.WAV"},  // 29 rumble wave
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 30 rumble server (loop mode)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_VOL", ""},  // 31 rumble volume
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 32 rumble volume envelope: RPM to the volume
    {LNKOBJ_RESOURCE, "ME262RUMBLEVOL.ENV", "", "ME262RUMBLEVOL.ENV"},  // 33 rumble volume envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_PITCH", ""},  // 34 rumble pitch
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 35 rumble pitch envelope: RPM to the pitch
    {LNKOBJ_RESOURCE, "ME262RUMBLEPITCH.ENV", "", "ME262RUMBLEPITCH.ENV"},  // 36 rumble pitch envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_NLA", ""},  // 37 rumble non-linear amplifier
    {LNKOBJ_RESOURCE, "ME262TORQUE.TBL", "", "ME262TORQUE.TBL"},  // 38 rumble conversion table
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 39 rumble load envelope: TORQUE to the non-linearity
    {LNKOBJ_RESOURCE, "ME262TORQUE.ENV", "", "ME262TORQUE.ENV"},  // 40 rumble load envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_MIX", ""},  // 41 mixer: engine (channel 1), damage (2), rumble (3)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_DRIVE", ""},  // 42 driver: the engine voice
    {LNKOBJ_RESOURCE, "ENGINE.WCS", "", ""},  // 43 voice request buffer
};

const LnkNetRecord JetNets[59] = {
    {4, 0, 5, 0},  // 4 ME262ENGINE.WAV -> 5 SINGLESERVE, 0 Wavesample Resource Socket
    {0, 0, 5, 1},  // 0 RPM -> 5 SINGLESERVE, 1 Trigger Control Socket
    {3, 0, 5, 2},  // 3 MODE0.PRE -> 5 SINGLESERVE, 2 Mode Control Socket
    {5, 3, 6, 0},  // 5 SINGLESERVE, 3 Wavesample Data Plug -> 6 VOL, 0 Wavesample Data Socket
    {1, 0, 7, 0},  // 1 DAMAGE -> 7 CTRLENV, 0 Control Input Socket
    {8, 0, 7, 1},  // 8 ME262ENGINEVOL.ENV -> 7 CTRLENV, 1 Envelope Resource Socket
    {7, 5, 6, 1},  // 7 CTRLENV, 5 Control Output Plug -> 6 VOL, 1 Volume Control Socket
    {6, 2, 9, 0},  // 6 VOL, 2 Wavesample Data Plug -> 9 PITCH, 0 Wavesample Data Socket
    {0, 0, 10, 0},  // 0 RPM -> 10 CTRLENV, 0 Control Input Socket
    {11, 0, 10, 1},  // 11 ME262ENGINEPITCH.ENV -> 10 CTRLENV, 1 Envelope Resource Socket
    {10, 5, 9, 1},  // 10 CTRLENV, 5 Control Output Plug -> 9 PITCH, 1 Pitch Control Socket
    {9, 2, 41, 0},  // 9 PITCH, 2 Wavesample Data Plug -> 41 MIX, 0 Channel 1 Wavesample Socket
    {12, 0, 13, 0},  // 12 ME262DAMAGE1.WAV -> 13 SINGLESERVE, 0 Wavesample Resource Socket
    {1, 0, 13, 1},  // 1 DAMAGE -> 13 SINGLESERVE, 1 Trigger Control Socket
    {3, 0, 13, 2},  // 3 MODE0.PRE -> 13 SINGLESERVE, 2 Mode Control Socket
    {13, 3, 20, 0},  // 13 SINGLESERVE, 3 Wavesample Data Plug -> 20 DATAMUX, 0 Wavesample Data Socket 1
    {14, 0, 15, 0},  // 14 ME262DAMAGE2.WAV -> 15 SINGLESERVE, 0 Wavesample Resource Socket
    {1, 0, 15, 1},  // 1 DAMAGE -> 15 SINGLESERVE, 1 Trigger Control Socket
    {3, 0, 15, 2},  // 3 MODE0.PRE -> 15 SINGLESERVE, 2 Mode Control Socket
    {15, 3, 20, 1},  // 15 SINGLESERVE, 3 Wavesample Data Plug -> 20 DATAMUX, 1 Wavesample Data Socket 2
    {16, 0, 17, 0},  // 16 ME262DAMAGE3.WAV -> 17 SINGLESERVE, 0 Wavesample Resource Socket
    {1, 0, 17, 1},  // 1 DAMAGE -> 17 SINGLESERVE, 1 Trigger Control Socket
    {3, 0, 17, 2},  // 3 MODE0.PRE -> 17 SINGLESERVE, 2 Mode Control Socket
    {17, 3, 20, 2},  // 17 SINGLESERVE, 3 Wavesample Data Plug -> 20 DATAMUX, 2 Wavesample Data Socket 3
    {18, 0, 19, 0},  // 18 ME262DAMAGE4.WAV -> 19 SINGLESERVE, 0 Wavesample Resource Socket
    {1, 0, 19, 1},  // 1 DAMAGE -> 19 SINGLESERVE, 1 Trigger Control Socket
    {3, 0, 19, 2},  // 3 MODE0.PRE -> 19 SINGLESERVE, 2 Mode Control Socket
    {19, 3, 20, 3},  // 19 SINGLESERVE, 3 Wavesample Data Plug -> 20 DATAMUX, 3 Wavesample Data Socket 4
    {1, 0, 21, 0},  // 1 DAMAGE -> 21 CTRLENV, 0 Control Input Socket
    {22, 0, 21, 1},  // 22 ME262DAMAGESEL.ENV -> 21 CTRLENV, 1 Envelope Resource Socket
    {21, 5, 20, 8},  // 21 CTRLENV, 5 Control Output Plug -> 20 DATAMUX, 8 Selector Control Socket
    {20, 10, 23, 0},  // 20 DATAMUX, 10 Wavesample Data Plug -> 23 VOL, 0 Wavesample Data Socket
    {1, 0, 24, 0},  // 1 DAMAGE -> 24 CTRLENV, 0 Control Input Socket
    {25, 0, 24, 1},  // 25 ME262DAMAGEVOL.ENV -> 24 CTRLENV, 1 Envelope Resource Socket
    {24, 5, 23, 1},  // 24 CTRLENV, 5 Control Output Plug -> 23 VOL, 1 Volume Control Socket
    {23, 2, 26, 0},  // 23 VOL, 2 Wavesample Data Plug -> 26 PITCH, 0 Wavesample Data Socket
    {0, 0, 27, 0},  // 0 RPM -> 27 CTRLENV, 0 Control Input Socket
    {28, 0, 27, 1},  // 28 ME262DAMAGEPITCH.ENV -> 27 CTRLENV, 1 Envelope Resource Socket
    {27, 5, 26, 1},  // 27 CTRLENV, 5 Control Output Plug -> 26 PITCH, 1 Pitch Control Socket
    {26, 2, 41, 1},  // 26 PITCH, 2 Wavesample Data Plug -> 41 MIX, 1 Channel 2 Wavesample Socket
    {29, 0, 30, 0},  // 29 ME262RUMBLE.WAV -> 30 SINGLESERVE, 0 Wavesample Resource Socket
    {0, 0, 30, 1},  // 0 RPM -> 30 SINGLESERVE, 1 Trigger Control Socket
    {3, 0, 30, 2},  // 3 MODE0.PRE -> 30 SINGLESERVE, 2 Mode Control Socket
    {30, 3, 31, 0},  // 30 SINGLESERVE, 3 Wavesample Data Plug -> 31 VOL, 0 Wavesample Data Socket
    {0, 0, 32, 0},  // 0 RPM -> 32 CTRLENV, 0 Control Input Socket
    {33, 0, 32, 1},  // 33 ME262RUMBLEVOL.ENV -> 32 CTRLENV, 1 Envelope Resource Socket
    {32, 5, 31, 1},  // 32 CTRLENV, 5 Control Output Plug -> 31 VOL, 1 Volume Control Socket
    {31, 2, 34, 0},  // 31 VOL, 2 Wavesample Data Plug -> 34 PITCH, 0 Wavesample Data Socket
    {0, 0, 35, 0},  // 0 RPM -> 35 CTRLENV, 0 Control Input Socket
    {36, 0, 35, 1},  // 36 ME262RUMBLEPITCH.ENV -> 35 CTRLENV, 1 Envelope Resource Socket
    {35, 5, 34, 1},  // 35 CTRLENV, 5 Control Output Plug -> 34 PITCH, 1 Pitch Control Socket
    {34, 2, 37, 0},  // 34 PITCH, 2 Wavesample Data Plug -> 37 NLA, 0 Wavesample Data Socket
    {38, 0, 37, 1},  // 38 ME262TORQUE.TBL -> 37 NLA, 1 Conversion Table Socket
    {2, 0, 39, 0},  // 2 TORQUE -> 39 CTRLENV, 0 Control Input Socket
    {40, 0, 39, 1},  // 40 ME262TORQUE.ENV -> 39 CTRLENV, 1 Envelope Resource Socket
    {39, 5, 37, 2},  // 39 CTRLENV, 5 Control Output Plug -> 37 NLA, 2 Non-Linearity Control Socket
    {37, 3, 41, 2},  // 37 NLA, 3 Wavesample Data Plug -> 41 MIX, 2 Channel 3 Wavesample Socket
    {41, 8, 42, 0},  // 41 MIX, 8 Mixer Wavesample Output -> 42 DRIVE, 0 Wavesample Data Socket
    {43, 0, 42, 1},  // 43 ENGINE.WCS -> 42 DRIVE, 1 Wavecontrol Resource Socket
};

const EngineObjectDescription WindObjects[39] = {
    {LNKOBJ_NAMEDVALUE, "AIRSPEED", "", ""},  // 0 airspeed
    {LNKOBJ_NAMEDVALUE, "TURBULENCE", "", ""},  // 1 turbulence
    {LNKOBJ_NAMEDVALUE, "FLAPS", "", ""},  // 2 flap and gear position
    {LNKOBJ_NAMEDVALUE, "DIVE", "", ""},  // 3 dive
    {LNKOBJ_CONSTVALUE, "MODE0.PRE", "", "MODE0.PRE"},  // 4 mode constant of the servers and the wind volume envelope
    {LNKOBJ_CONSTVALUE, "MODE2.PRE", "", "MODE2.PRE"},  // 5 mode constant of the wind pitch envelope
    {LNKOBJ_RESOURCE, "WIND.WAV", "", "WIND.WAV"},  // 6 wind wave
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 7 wind server (loop mode)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_VOL", ""},  // 8 wind volume
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 9 wind volume envelope: AIRSPEED to the volume
    {LNKOBJ_RESOURCE, "WINDVOL.ENV", "", "WINDVOL.ENV"},  // 10 wind volume envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 11 turbulence volume envelope: TURBULENCE to the random input of the wind volume envelope
    {LNKOBJ_RESOURCE, "TURBVOL.ENV", "", "TURBVOL.ENV"},  // 12 turbulence volume envelope shape
    {LNKOBJ_CONSTVALUE, "WINDVOL.PRE", "", "WINDVOL.PRE"},  // 13 smoothing input of the wind volume envelope
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_PITCH", ""},  // 14 wind pitch
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 15 wind pitch envelope: AIRSPEED to the pitch
    {LNKOBJ_RESOURCE, "WINDPITCH.ENV", "", "WINDPITCH.ENV"},  // 16 wind pitch envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 17 turbulence pitch envelope: TURBULENCE to the random input of the wind pitch envelope
    {LNKOBJ_RESOURCE, "TURBPITCH.ENV", "", "TURBPITCH.ENV"},  // 18 turbulence pitch envelope shape
    {LNKOBJ_CONSTVALUE, "WINDPITCH.PRE", "", "WINDPITCH.PRE"},  // 19 smoothing input of the wind pitch envelope
    {LNKOBJ_RESOURCE, "FLAPS.WAV", "", "FLAPS.WAV"},  // 20 flaps wave
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 21 flaps server (loop mode)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_VOL", ""},  // 22 flaps volume
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 23 flaps volume envelope: FLAPS to the volume
    {LNKOBJ_RESOURCE, "FLAPSVOL.ENV", "", "FLAPSVOL.ENV"},  // 24 flaps volume envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_PITCH", ""},  // 25 flaps pitch
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 26 flaps pitch envelope: FLAPS to the pitch
    {LNKOBJ_RESOURCE, "FLAPSPITCH.ENV", "", "FLAPSPITCH.ENV"},  // 27 flaps pitch envelope shape
    {LNKOBJ_RESOURCE, "DIVE.WAV", "", "DIVE.WAV"},  // 28 dive wave
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_SINGLESERVE", ""},  // 29 dive server (loop mode)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_VOL", ""},  // 30 dive volume
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 31 dive volume envelope: DIVE to the volume
    {LNKOBJ_RESOURCE, "DIVEVOL.ENV", "", "DIVEVOL.ENV"},  // 32 dive volume envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_PITCH", ""},  // 33 dive pitch
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_CTRLENV", ""},  // 34 dive pitch envelope: DIVE to the pitch
    {LNKOBJ_RESOURCE, "DIVEPITCH.ENV", "", "DIVEPITCH.ENV"},  // 35 dive pitch envelope shape
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_MIX", ""},  // 36 mixer: wind (channel 1), flaps (2), dive (3)
    {LNKOBJ_FUNCTION, "QAVLEN_LNK_INTERNAL", "QAVLEN_DOLNK_DRIVE", ""},  // 37 driver: the wind voice
    {LNKOBJ_RESOURCE, "WIND.WCS", "", ""},  // 38 voice request buffer
};

const LnkNetRecord WindNets[48] = {
    {6, 0, 7, 0},  // 6 WIND.WAV -> 7 SINGLESERVE, 0 Wavesample Resource Socket
    {0, 0, 7, 1},  // 0 AIRSPEED -> 7 SINGLESERVE, 1 Trigger Control Socket
    {4, 0, 7, 2},  // 4 MODE0.PRE -> 7 SINGLESERVE, 2 Mode Control Socket
    {7, 3, 8, 0},  // 7 SINGLESERVE, 3 Wavesample Data Plug -> 8 VOL, 0 Wavesample Data Socket
    {0, 0, 9, 0},  // 0 AIRSPEED -> 9 CTRLENV, 0 Control Input Socket
    {10, 0, 9, 1},  // 10 WINDVOL.ENV -> 9 CTRLENV, 1 Envelope Resource Socket
    {1, 0, 11, 0},  // 1 TURBULENCE -> 11 CTRLENV, 0 Control Input Socket
    {12, 0, 11, 1},  // 12 TURBVOL.ENV -> 11 CTRLENV, 1 Envelope Resource Socket
    {11, 5, 9, 2},  // 11 CTRLENV, 5 Control Output Plug -> 9 CTRLENV, 2 Random Control Input Socket
    {4, 0, 9, 3},  // 4 MODE0.PRE -> 9 CTRLENV, 3 Mode Control Input Socket
    {13, 0, 9, 4},  // 13 WINDVOL.PRE -> 9 CTRLENV, 4 Smoothing Control Input Socket
    {9, 5, 8, 1},  // 9 CTRLENV, 5 Control Output Plug -> 8 VOL, 1 Volume Control Socket
    {8, 2, 14, 0},  // 8 VOL, 2 Wavesample Data Plug -> 14 PITCH, 0 Wavesample Data Socket
    {0, 0, 15, 0},  // 0 AIRSPEED -> 15 CTRLENV, 0 Control Input Socket
    {16, 0, 15, 1},  // 16 WINDPITCH.ENV -> 15 CTRLENV, 1 Envelope Resource Socket
    {1, 0, 17, 0},  // 1 TURBULENCE -> 17 CTRLENV, 0 Control Input Socket
    {18, 0, 17, 1},  // 18 TURBPITCH.ENV -> 17 CTRLENV, 1 Envelope Resource Socket
    {17, 5, 15, 2},  // 17 CTRLENV, 5 Control Output Plug -> 15 CTRLENV, 2 Random Control Input Socket
    {5, 0, 15, 3},  // 5 MODE2.PRE -> 15 CTRLENV, 3 Mode Control Input Socket
    {19, 0, 15, 4},  // 19 WINDPITCH.PRE -> 15 CTRLENV, 4 Smoothing Control Input Socket
    {15, 5, 14, 1},  // 15 CTRLENV, 5 Control Output Plug -> 14 PITCH, 1 Pitch Control Socket
    {20, 0, 21, 0},  // 20 FLAPS.WAV -> 21 SINGLESERVE, 0 Wavesample Resource Socket
    {2, 0, 21, 1},  // 2 FLAPS -> 21 SINGLESERVE, 1 Trigger Control Socket
    {4, 0, 21, 2},  // 4 MODE0.PRE -> 21 SINGLESERVE, 2 Mode Control Socket
    {21, 3, 22, 0},  // 21 SINGLESERVE, 3 Wavesample Data Plug -> 22 VOL, 0 Wavesample Data Socket
    {2, 0, 23, 0},  // 2 FLAPS -> 23 CTRLENV, 0 Control Input Socket
    {24, 0, 23, 1},  // 24 FLAPSVOL.ENV -> 23 CTRLENV, 1 Envelope Resource Socket
    {23, 5, 22, 1},  // 23 CTRLENV, 5 Control Output Plug -> 22 VOL, 1 Volume Control Socket
    {22, 2, 25, 0},  // 22 VOL, 2 Wavesample Data Plug -> 25 PITCH, 0 Wavesample Data Socket
    {2, 0, 26, 0},  // 2 FLAPS -> 26 CTRLENV, 0 Control Input Socket
    {27, 0, 26, 1},  // 27 FLAPSPITCH.ENV -> 26 CTRLENV, 1 Envelope Resource Socket
    {26, 5, 25, 1},  // 26 CTRLENV, 5 Control Output Plug -> 25 PITCH, 1 Pitch Control Socket
    {28, 0, 29, 0},  // 28 DIVE.WAV -> 29 SINGLESERVE, 0 Wavesample Resource Socket
    {3, 0, 29, 1},  // 3 DIVE -> 29 SINGLESERVE, 1 Trigger Control Socket
    {4, 0, 29, 2},  // 4 MODE0.PRE -> 29 SINGLESERVE, 2 Mode Control Socket
    {29, 3, 30, 0},  // 29 SINGLESERVE, 3 Wavesample Data Plug -> 30 VOL, 0 Wavesample Data Socket
    {3, 0, 31, 0},  // 3 DIVE -> 31 CTRLENV, 0 Control Input Socket
    {32, 0, 31, 1},  // 32 DIVEVOL.ENV -> 31 CTRLENV, 1 Envelope Resource Socket
    {31, 5, 30, 1},  // 31 CTRLENV, 5 Control Output Plug -> 30 VOL, 1 Volume Control Socket
    {30, 2, 33, 0},  // 30 VOL, 2 Wavesample Data Plug -> 33 PITCH, 0 Wavesample Data Socket
    {3, 0, 34, 0},  // 3 DIVE -> 34 CTRLENV, 0 Control Input Socket
    {35, 0, 34, 1},  // 35 DIVEPITCH.ENV -> 34 CTRLENV, 1 Envelope Resource Socket
    {34, 5, 33, 1},  // 34 CTRLENV, 5 Control Output Plug -> 33 PITCH, 1 Pitch Control Socket
    {14, 2, 36, 0},  // 14 PITCH, 2 Wavesample Data Plug -> 36 MIX, 0 Channel 1 Wavesample Socket
    {25, 2, 36, 1},  // 25 PITCH, 2 Wavesample Data Plug -> 36 MIX, 1 Channel 2 Wavesample Socket
    {33, 2, 36, 2},  // 33 PITCH, 2 Wavesample Data Plug -> 36 MIX, 2 Channel 3 Wavesample Socket
    {36, 8, 37, 0},  // 36 MIX, 8 Mixer Wavesample Output -> 37 DRIVE, 0 Wavesample Data Socket
    {38, 0, 37, 1},  // 38 WIND.WCS -> 37 DRIVE, 1 Wavecontrol Resource Socket
};
