// Compares the deflate implementations a sheet part could be compressed
// with, on a sheet's XML fed in the chunks the workbook writer hands over:
// zlib and ISA-L as one raw deflate stream (what a zip entry needs), and
// libdeflate, which compresses whole buffers only, with each chunk as a
// stream of its own (an upper bound of its speed: the streams cannot simply
// be joined into one entry, their last block ends the data). Also the CRC-32
// of each library. Prints MB/s of input and the compressed size.
//
// Usage: build/bench_DeflateBench SHEET_XML [CHUNK_KB [ROUNDS]]
//   SHEET_XML  an uncompressed sheet part, e.g. from
//              unzip -p book.xlsx xl/worksheets/sheet1.xml > /tmp/sheet.xml
// Run by hand; not part of the tests.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <iterator>
#include <libdeflate.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Seconds(const std::function<void()>& run, int rounds) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::size_t ZlibStream(const std::string& data, std::size_t chunk, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out(64 * 1024);
  std::size_t total = 0;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t n = std::min(chunk, data.size() - at);
    const bool last = at + n == data.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<uInt>(n);
    int rc;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      total += out.size() - z.avail_out;
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&z);
  return total;
}

std::size_t IsalStream(const std::string& data, std::size_t chunk, int level) {
  static const std::uint32_t sizes[] = {0, ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
  std::vector<std::uint8_t> levelBuf(sizes[level]);
  isal_zstream z;
  isal_deflate_init(&z);
  z.level = static_cast<std::uint32_t>(level);
  z.level_buf = levelBuf.empty() ? nullptr : levelBuf.data();
  z.level_buf_size = static_cast<std::uint32_t>(levelBuf.size());
  z.flush = NO_FLUSH;
  std::vector<std::uint8_t> out(64 * 1024);
  std::size_t total = 0;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t n = std::min(chunk, data.size() - at);
    z.end_of_stream = at + n == data.size();
    z.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<std::uint32_t>(n);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<std::uint32_t>(out.size());
      if (isal_deflate(&z) != COMP_OK) std::abort();
      total += out.size() - z.avail_out;
    } while (z.avail_in > 0 || z.avail_out == 0 || (z.end_of_stream && z.internal_state.state != ZSTATE_END));
  }
  return total;
}

std::size_t LibdeflateChunks(const std::string& data, std::size_t chunk, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  std::vector<char> out(libdeflate_deflate_compress_bound(c, chunk));
  std::size_t total = 0;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t n = std::min(chunk, data.size() - at);
    total += libdeflate_deflate_compress(c, data.data() + at, n, out.data(), out.size());
  }
  libdeflate_free_compressor(c);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SHEET_XML [CHUNK_KB [ROUNDS]]\n", argv[0]);
    return 2;
  }
  const std::string data = ReadAll(argv[1]);
  const std::size_t chunk = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 256) * 1024;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const double mb = static_cast<double>(data.size()) / 1e6;
  std::printf("%zu bytes in chunks of %zu\n", data.size(), chunk);
  auto report = [&](const char* name, const std::function<std::size_t()>& run) {
    std::size_t size = 0;
    const double s = Seconds([&] { size = run(); }, rounds);
    std::printf("%-32s %8.0f MB/s  %12zu bytes  %.4f\n", name, mb / s, size,
                static_cast<double>(size) / static_cast<double>(data.size()));
  };
  report("zlib level 1 (one stream)", [&] { return ZlibStream(data, chunk, 1); });
  for (int level = 0; level <= 3; ++level) {
    const std::string name = "ISA-L level " + std::to_string(level) + " (one stream)";
    report(name.c_str(), [&] { return IsalStream(data, chunk, level); });
  }
  for (int level : {1, 2, 3}) {
    const std::string name = "libdeflate level " + std::to_string(level) + " (per chunk)";
    report(name.c_str(), [&] { return LibdeflateChunks(data, chunk, level); });
  }
  auto crc = [&](const char* name, const std::function<std::uint32_t()>& run) {
    std::uint32_t value = 0;
    const double s = Seconds([&] { value = run(); }, rounds);
    std::printf("%-32s %8.0f MB/s  %08x\n", name, mb / s, value);
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  crc("crc32 zlib", [&] { return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(data.size()))); });
  crc("crc32 ISA-L", [&] { return crc32_gzip_refl(0, bytes, data.size()); });
  crc("crc32 libdeflate", [&] { return libdeflate_crc32(0, data.data(), data.size()); });
  return 0;
}
