/* The interface headers are usable from plain C, alone and pedantic. */
#include "vxabi/entry.h"
#include "vxabi/host_table.h"
#include "vxabi/records.h"

int main(void) {
  HostServiceTable table = {{0}};
  MessageRecord message = {0};
  (void)message;
  return (int)(sizeof table.entry[0]) == 4 ? 0 : 1;
}
