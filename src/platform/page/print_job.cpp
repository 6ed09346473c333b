/*
 * Maps Windows paper codes to IPP media names and sizes, and submits a file to a CUPS queue.
 * SubmitJob looks the queue up through FindDestination and turns JobOptions into a CUPS option
 * array. It then hands the file to cupsPrintFile2 and maps a zero job id to a status by the last
 * IPP error. Nothing is kept between calls.
 */
#include "page/print_job.h"

#include <cups/cups.h>

#include "page/destinations.h"

namespace vendarim::page {

// Linear search of a five-entry table. With no match, `area` is left untouched and false is
// returned. For example, code 9 gives iso_a4_210x297mm, 21000 by 29700.
bool PaperFromCode(int code, PrintableArea* area) {
  struct Paper {
    int code;
    const char* media;
    int width, length;
  };
  static constexpr Paper kPapers[] = {
      {1, "na_letter_8.5x11in", 21590, 27940},
      {5, "na_legal_8.5x14in", 21590, 35560},
      {8, "iso_a3_297x420mm", 29700, 42000},
      {9, "iso_a4_210x297mm", 21000, 29700},
      {11, "iso_a5_148x210mm", 14800, 21000},
  };
  for (const Paper& p : kPapers) {
    if (p.code == code) {
      area->media = p.media;
      area->width = p.width;
      area->length = p.length;
      return true;
    }
  }
  return false;
}

Result<int> SubmitJob(const std::string& printer, const std::string& file,
                      const std::string& title, JobFormat format,
                      const JobOptions& options) {
  VND_ASSIGN_OR_RETURN(Destination dest, FindDestination(printer));
  if (dest.paused) return Unavailable("printer " + dest.name + " is paused");
  if (!dest.accepting)
    return Unavailable("printer " + dest.name + " does not accept jobs");

  cups_option_t* opts = nullptr;
  int n = 0;
  // A copies value of 0 or below is sent as 1.
  n = cupsAddIntegerOption("copies", options.copies < 1 ? 1 : options.copies, n,
                           &opts);
  if (!options.media.empty())
    n = cupsAddOption("media", options.media.c_str(), n, &opts);
  // Any sides value other than 2 or 3, out-of-range ones included, prints one-sided.
  const char* sides = options.sides == 2   ? "two-sided-long-edge"
                      : options.sides == 3 ? "two-sided-short-edge"
                                           : "one-sided";
  n = cupsAddOption("sides", sides, n, &opts);
  if (options.quality > 0) {
    // Quality 1 maps to 3, quality 2 and 3 map to 4, and 4 and above map to 5; for example,
    // quality 2 sends print-quality 4.
    const int q = options.quality <= 1 ? 3 : options.quality >= 4 ? 5 : 4;
    n = cupsAddIntegerOption("print-quality", q, n, &opts);
  }
  if (format == JobFormat::kRaw) {
    n = cupsAddOption("raw", "true", n, &opts);
  } else {
    n = cupsAddOption("document-format", "application/pdf", n, &opts);
  }
  const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest.name.c_str(),
                                file.c_str(), title.c_str(), n, opts);
  // The option array is freed right after the call, whatever its outcome, so no return below leaks
  // it.
  cupsFreeOptions(n, opts);
  // A zero id means the submission failed; its reason is read from cupsLastError at once, before
  // another CUPS call can replace it.
  if (id == 0) {
    const ipp_status_t st = cupsLastError();
    std::string msg =
        "printer " + dest.name + " refused the job: " + cupsLastErrorString();
    if (st == IPP_STATUS_ERROR_FORBIDDEN ||
        st == IPP_STATUS_ERROR_NOT_AUTHORIZED)
      return PermissionDenied(msg);
    return Unavailable(msg);
  }
  return id;
}

}  // namespace vendarim::page
