#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// A ray file of an outside ray-tracing product (the QUIRO ray file): a header of
// 1024 UTF-16 little-endian characters (2048 bytes, zero-padded) holding a
// parameter string with "QUIRORAYFILE=1", "Lx", "Ly" and "Hz", then records of
// six little-endian 32-bit floats: x, y, z, theta and phi (degrees) and flux.
// Lengths in the file are in thousandths of the solver's unit (mm).
//
// The records are read block-wise, 1,000,000 at a time, and handed out one by
// one and cyclically: after the last record the file starts again at its first.
// The file is open only while a block is read. Failures are reported through
// the solver's catalog (kind "ER") and return false.
class TRayFile {
  public:
    static constexpr int HeaderBytes = 2048;
    static constexpr int RecordBytes = 24;

    TRayFile() = default;
    TRayFile(const TRayFile &) = delete;
    TRayFile &operator=(const TRayFile &) = delete;
    ~TRayFile() { Clear(); }

    // Opens the file, reads its header, scans every record once for the mean
    // flux and reads the first block. side false mirrors the rays in z.
    bool Open(const std::u16string &path, bool side);
    // The next block of records (reopening the file when needed).
    bool ReadBlock();
    // The next ray: position in mm, unit direction, flux relative to the mean.
    // Safe to call from several threads: each record goes to exactly one caller.
    bool NextRay(double &x, double &y, double &z, double &dx, double &dy, double &dz, double &flux);
    void Clear();
    void Destroy() { Clear(); }

    static constexpr int BlockRecords = 1000000;

    std::string path;
    std::int64_t nRecords = 0;
    std::u16string header;
    double Lx = 0;
    double Ly = 0;
    double Hz = 0;
    double meanFlux = 0;
    bool side = true;

  private:
    bool ReadBlockLocked();
    void CloseFile();

    std::FILE *file = nullptr;
    std::int64_t nextRecord = 0;      // record of the file that the next block starts with
    std::vector<unsigned char> buffer;  // raw records, decoded field by field
    int inBuffer = 0;
    int position = 0;
    std::mutex lock;
};

// The die's footprint against the file's header: false (reported) when the
// width or height times 1000 differs from Lx or Ly by more than 0.1 %.
bool CheckRayFileSize(const std::u16string &typeName, double width, double height, const TRayFile &file,
                      int dieId);
