// The Mandelbrot workload's recurrence and operation count.
#include "benchmark/mandelbrot.h"

#include "framework/output_check.h"

namespace zephyrant {
namespace {

constexpr int kMaxIterations = 255;

// Iterations until the new value lies 2 or farther from c. The recurrence (the imaginary part
// built from the new real part, the distance measured from c) is the one the reference rates
// were taken with; changing it changes the counts.
int iterations(double cr, double ci) {
    double zr = cr;
    double zi = ci;
    int n = 0;
    for (;;) {
        const double nextZr = (cr + zr * zr) - zi * zi;
        const double t = nextZr * zi;
        const double nextZi = (ci + t) + t;
        ++n;
        const double dr = nextZr - cr;
        const double di = nextZi - ci;
        if (dr * dr + di * di >= 4.0 || n == kMaxIterations) return n;
        zr = nextZr;
        zi = nextZi;
    }
}

}  // namespace

Benchmark* Mandelbrot::factory(const Parameters* parameters) {
    return new Mandelbrot(parameters, 200, 200, kOperations200);
}

Mandelbrot::Mandelbrot(const Parameters* parameters, int width, int height,
                       unsigned long long expectedOperations)
    : Benchmark(parameters),
      width(width),
      height(height),
      workerOperations(threadCount, 0),
      expectedOperations(expectedOperations) {}

Mandelbrot::Mandelbrot(const Parameters* parameters, int width, int height)
    : Mandelbrot(parameters, width, height, 0) {
    expectedOperations = grid(width);
}

// One complete grid: 14 operations per iteration and 8 per point.
unsigned long long Mandelbrot::grid(int columns) const {
    const double xstep = 2.0 / width;
    const double ystep = -2.0 / height;
    unsigned long long operations = 0;
    double column = 0.0;
    for (int i = 0; i < columns; ++i, column += 1.0) {
        const double cr = column * xstep + -1.5;
        double row = 0.0;
        for (int j = 0; j < height; ++j, row += 1.0) {
            const double ci = row * ystep + 1.0;
            operations += 14ULL * iterations(cr, ci);
        }
    }
    return operations + 8ULL * width * height;
}

void Mandelbrot::worker(int index) {
    const unsigned long long operations = grid(cutShort(index) ? width - 1 : width);
    // Callers may drive more indices than the instance has workers; those go unchecked.
    if (index < static_cast<int>(workerOperations.size())) workerOperations[index] = operations;
    flopCount += operations;
}

void Mandelbrot::poisonOutputs() {
    for (unsigned long long& operations : workerOperations) operations = ~expectedOperations;
}

void Mandelbrot::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i)
        checkEqual(i, expectedOperations, workerOperations[i], wrong);
}

void Mandelbrot::spoilOutput(int index) { workerOperations[index] ^= 1ULL << 20; }

double Mandelbrot::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(flopCount));
}

}  // namespace zephyrant
