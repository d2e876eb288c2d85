// stripHTML throughput on a realistic 1 MiB HTML fragment. Target: at least 100 MiB/s.
//   build/strip_html_bench            (reports bytes_per_second)

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "reports/strip_html.h"

namespace {

// Rich text as Basecamp sends it: paragraphs, lists, links and mentions with attributes, named
// and numeric references, and some non-ASCII text (accents, dashes, CJK, emoji).
constexpr const char* kParts[] = {
    "<div class=\"trix-content\">\n",
    "<p>Hi team &mdash; here&rsquo;s the plan for the <strong>Q3 launch</strong>. Please read "
    "it before Thursday&#8217;s call &amp; leave comments.</p>\n",
    "<ul><li>Design review with <bc-attachment sgid=\"BAh7CEkiCGdpZAY6BkVUSSIxZ2lkOi8vYmMzL1Blb3Bs\" "
    "content-type=\"application/vnd.basecamp.mention\">Zoë Müller</bc-attachment></li>"
    "<li>Copy &amp; translations: caf&eacute;, na&iuml;ve, &laquo;d&eacute;j&agrave; vu&raquo;</li>"
    "<li>Budget &lt; 5&nbsp;000&nbsp;&euro; (approved)</li></ul>\n",
    "<p>See <a href=\"https://3.basecamp.com/1234567/buckets/7654321/documents/99?page=2&amp;sort=asc\" "
    "target=\"_blank\" rel=\"noopener\">the plan</a> and the notes from Tōkyō: 日本語のメモを確認してください。"
    " 🚀 Ship it!</p>\n",
    "<blockquote>“Quality is not an act, it is a habit.” &#x2014; Aristotle</blockquote>\n",
    "<p>Numbers: 1&frac12; days, 3&times;4 grid, 90&deg; turn, &plusmn;2&nbsp;mm, "
    "&copy; 2024 Example&trade;.<br>Line two of the paragraph, with a <em>little</em> "
    "<code>inline code</code> and plain words to make it long enough to be typical.</p>\n",
    "<h2>Next steps</h2><ol><li>Confirm the date</li><li>Book the room</li>"
    "<li>Send the invite &rarr; everyone</li></ol>\n",
    "</div>\n",
};

// Appends whole rounds of every part of kParts until the text reaches `size`, so the fragment
// always ends with the closing div and is at least `size` bytes, longer by less than one round; a
// `size` of 0 gives an empty string.
std::string makeFragment(std::size_t size) {
  std::string html;
  html.reserve(size + 1024);
  while (html.size() < size) {
    for (const char* part : kParts) html += part;
  }
  return html;
}

void BM_StripHTML(benchmark::State& state) {
  // One mebibyte (1 << 20 = 1,048,576 bytes) is asked for, but the real length runs slightly past
  // it.
  const std::string html = makeFragment(std::size_t{1} << 20);
  for (auto _ : state) {
    // A new string is built on each pass, so allocating the output counts toward the measured
    // time.
    std::string text = stripHTML(html);
    benchmark::DoNotOptimize(text);
  }
  // Uses html.size() rather than 1 MiB, so bytes_per_second reflects the bytes really stripped.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(html.size()));
}

// At the 100 MiB/s target, one pass over 1 MiB takes about 10 ms, a figure that reads well in
// milliseconds.
BENCHMARK(BM_StripHTML)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
