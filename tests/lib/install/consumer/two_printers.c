/* SPDX-License-Identifier: MIT */
/* Two printers, two threads: each thread prints a receipt on its own printer and confirms it; a failure prints
 * its reason. Usage: two_printers [KITCHEN COUNTER], targets such as "192.168.0.50" or "/dev/ttyUSB0". */
#include <pthread.h>
#include <stdio.h>

#include "TavroPos.h"

struct job {
  const char* target;
  const char* title;
  int ok;
};

static void* print_receipt(void* arg) {
  struct job* job = arg;
  char reason[256];
  TavroPos_Printer* printer = TavroPos_Open(job->target, TAVROPOS_FAMILY_KR4);
  if (printer == NULL) {
    TavroPos_LastError(reason, sizeof reason);
    fprintf(stderr, "%s: cannot open %s: %s\n", job->title, job->target, reason);
    return NULL;
  }
  /* Text in UTF-8; the library picks the printer's character tables. */
  job->ok = TavroPos_ImprimeTexto(printer, job->title, 1, 0, 0, 1) &&
            TavroPos_ImprimeTexto(printer, "1 × Pão de queijo", 0, 0, 0, 0) &&
            TavroPos_ImprimeTexto(printer, "1 × Café com leite", 0, 0, 0, 0) && TavroPos_AcionaGuilhotina(printer) &&
            /* 1 only once the printer has processed everything above and says it is ready. */
            TavroPos_Confirm(printer, 3000);
  if (!job->ok) {
    int code = TavroPos_LastError(reason, sizeof reason);
    fprintf(stderr, "%s: not printed (reason %d): %s\n", job->title, code, reason);
  }
  TavroPos_Close(printer);
  return NULL;
}

int main(int argc, char** argv) {
  struct job jobs[2] = {{argc > 2 ? argv[1] : "127.0.0.1:9100", "Cozinha", 0},
                        {argc > 2 ? argv[2] : "127.0.0.1:9101", "Balcão", 0}};
  pthread_t threads[2];
  for (int i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, print_receipt, &jobs[i]);
  for (int i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
  for (int i = 0; i < 2; ++i) printf("%s: %s\n", jobs[i].title, jobs[i].ok ? "printed and confirmed" : "failed");
  return jobs[0].ok && jobs[1].ok ? 0 : 1;
}
