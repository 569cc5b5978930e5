// Cloud decks and cloud layers as the world pass drives them.
#pragma once

struct CloudDeck {
  int active;
  float altitude;
  float thickness;
  int kind;
};

extern CloudDeck SkyCloudDecks[3];  // the sky's three deck records
// Altitude band 0..5 of an altitude.
int CloudBandAt(float altitude);
// Sets the six deck records to the inactive template.
void CloudResetDecks();
// Resets the cloud texture names and the deck state for a flight.
void CloudReset();
void CloudSetDeck(int index, const CloudDeck* record);
void CloudQueueDecks();
void CloudQueueViewer();
void CloudDrawDecks();
void CloudDrawLayerList();
void CloudDrawByDetail(const int words[4]);
void CloudDrawTop(void* record);
void CloudDrawAnimated();
