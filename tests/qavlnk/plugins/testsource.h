/* The scripts of the test plug-in's functions: each function reads and updates the named
   buffer of the resource object joined to its port 0, so a test steers it and sees what it
   was asked. */
#pragma once

#include <stdint.h>

/* TestSource: serves the bytes that follow the script, in the given format. */
typedef struct TestSourceScript {
  uint32_t channels, bits;
  uint32_t answer;        /* nonzero: every pull answers this code */
  uint32_t overReport;    /* added to returnedBytes, nothing more written */
  uint32_t position;      /* the next byte served */
  uint32_t pulls;         /* pulls answered */
  uint32_t lastRequested; /* requestedBytes of the last pull */
  uint32_t dataBytes;     /* sample bytes after the script */
} TestSourceScript;

/* TestControl: a control output of the scripted value. */
typedef struct TestControlScript {
  uint32_t value;
  uint32_t answer; /* nonzero: every read answers this code */
  uint32_t reads;  /* reads answered */
  uint32_t lastTime;
} TestControlScript;
