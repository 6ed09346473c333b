#pragma once
// Print jobs sent to a CUPS queue: PDF documents and raw printer data.
//
// Contract:
//  - SubmitJob checks the queue first: NotFound when the scheduler has no
//    queue of that name, Unavailable when it is paused (stopped) or does not
//    accept jobs. Then it sends the file with the options as IPP job
//    attributes: copies, media (only when given), sides (one-sided,
//    two-sided-long-edge, two-sided-short-edge) and print-quality (3 draft,
//    4 normal, 5 high; only when given). A raw job goes with the document
//    format application/vnd.cups-raw, so no filter touches its bytes.
//  - Success: the job id the scheduler gave; the scheduler has accepted the
//    job and holds its own copy of the data, so the caller may delete the
//    file. Failure: PermissionDenied or Unavailable with the scheduler's
//    message when it refuses the job.
//  - No state; safe from several processes.

#include <string>

#include "base/status.h"
#include "page/destinations.h"

namespace vendarim::page {

enum class JobFormat { kPdf, kRaw };

struct JobOptions {
  int copies = 1;
  std::string
      media;  // IPP media name, e.g. "iso_a4_210x297mm"; empty: queue default
  int sides = 1;    // 1 one-sided, 2 long edge, 3 short edge
  int quality = 0;  // 0 queue default, 1 (lowest) .. 4 (highest)
};

Result<int> SubmitJob(const std::string& printer, const std::string& file,
                      const std::string& title, JobFormat format,
                      const JobOptions& options);

// IPP media name and paper size (hundredths of a millimetre) of a Windows
// paper code: 1 letter, 5 legal, 8 A3, 9 A4, 11 A5. False for other codes.
bool PaperFromCode(int code, PrintableArea* area);

}  // namespace vendarim::page
