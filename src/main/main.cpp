// kq7: the program's entry point.
#include "app/app.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return WinMain(nullptr, nullptr, "", 1);
}
