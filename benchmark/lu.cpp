// The LU decomposition workload: matrix generation, factorisation, solve and their counts.
#include "benchmark/lu.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include "framework/output_check.h"

namespace zephyrant {
namespace {

// Shared by every instance of the process and never reset, so a later instance draws new data.
// Used only by constructors, which run on the main thread.
int luSeed = 1325;

constexpr int kMask = 123459876;

// The pivot row for column i: the first row k >= i of largest magnitude, or -1 when every
// candidate is zero (or unordered).
int pivotRow(double** a, int i, int n) {
    double largest = 0.0;
    int pivot = -1;
    for (int k = i; k < n; ++k) {
        const double magnitude = std::fabs(a[k][i]);
        if (magnitude > largest) {
            largest = magnitude;
            pivot = k;
        }
    }
    return pivot;
}

void eliminate(double** a, int i, int n) {
    for (int j = i + 1; j < n; ++j) {
        a[j][i] = a[j][i] / a[i][i];
        for (int k = i + 1; k < n; ++k) a[j][k] = a[j][k] - a[j][i] * a[i][k];
    }
}

}  // namespace

double luRandom(int* state) {
    int s = *state ^ kMask;
    const int k = s / 127773;
    s = 16807 * (s - k * 127773) - 2836 * k;
    if (s < 0) s += 2147483647;
    *state = s ^ kMask;
    // This literal, not 1 / 2147483647, is the generator's scale; they differ in the last bits.
    return s * 4.65661287525e-10;
}

Benchmark* LU::factory(const Parameters* parameters) { return new LU(parameters); }

LU::LU(const Parameters* parameters, int size)
    : Benchmark(parameters),
      size(size),
      matrices(threadCount),
      rightHandSides(threadCount),
      permutations(threadCount),
      solutions(threadCount),
      intermediates(threadCount),
      originals(threadCount, std::vector<double>(static_cast<std::size_t>(size) * size)) {
    flopCount = 0;
    for (int t = 0; t < threadCount; ++t) {
        generate(t);
        for (int j = 0; j < size; ++j)
            std::copy(matrices[t][j], matrices[t][j] + size, originals[t].begin() + j * size);
    }
}

void LU::generate(int t) {
    const int n = size;
    matrices[t] = new double*[n];
    rightHandSides[t] = new double[n];
    permutations[t] = new int[n];
    solutions[t] = new double[n];
    intermediates[t] = new double[n];
    for (int j = 0; j < n; ++j) {
        matrices[t][j] = new double[n];
        for (int k = 0; k < n; ++k) matrices[t][j][k] = luRandom(&luSeed);
        rightHandSides[t][j] = luRandom(&luSeed);
        permutations[t][j] = j;
        solutions[t][j] = 0.0;
        intermediates[t][j] = 0.0;
    }
}

LU::~LU() {
    for (int t = 0; t < threadCount; ++t) {
        for (int j = 0; j < size; ++j) delete[] matrices[t][j];
        delete[] matrices[t];
        delete[] rightHandSides[t];
        delete[] permutations[t];
        delete[] solutions[t];
        delete[] intermediates[t];
    }
}

// Copies into storage made at construction: nothing is allocated.
void LU::reset() {
    flopCount = 0;
    for (int t = 0; t < threadCount; ++t) {
        const double* original = originals[t].data();
        for (int j = 0; j < size; ++j) {
            std::copy(original + j * size, original + (j + 1) * size, matrices[t][j]);
            permutations[t][j] = j;
        }
    }
}

namespace {

// How far row `row` of a computed product is from the expected value, against its magnitude.
struct RowError {
    double error;
    double magnitude;
    bool within() const { return error <= LU::kTolerance * magnitude; }  // false for NaN
};

std::string rowText(const char* what, int row, double value) {
    std::ostringstream text;
    text.precision(17);
    text << what << " row " << row << " = " << value;
    return text.str();
}

}  // namespace

void LU::poisonOutputs() {
    for (double* solution : solutions) std::fill(solution, solution + size, std::nan(""));
}

void LU::verify(std::vector<WrongResult>* wrong) {
    const int n = size;
    std::vector<double> v(n), uv(n), absUv(n), rowOf(n);
    for (int j = 0; j < n; ++j) v[j] = 1.0 + static_cast<double>(j) / n;
    for (int t = 0; t < threadCount; ++t) {
        double** lu = matrices[t];
        const double* before = originals[t].data();
        // Row i of the factors came from row p[i] of the matrix: the run starts in row order.
        const int* source = permutations[t];
        for (int k = 0; k < n; ++k) {
            uv[k] = absUv[k] = 0.0;
            for (int j = k; j < n; ++j) {
                uv[k] += lu[k][j] * v[j];
                absUv[k] += std::fabs(lu[k][j]) * v[j];
            }
        }
        for (int i = 0; i < n; ++i) {
            double luv = uv[i], magnitude = absUv[i], av = 0.0, ax = 0.0, axMagnitude = 0.0;
            for (int k = 0; k < i; ++k) {
                luv += lu[i][k] * uv[k];
                magnitude += std::fabs(lu[i][k]) * absUv[k];
            }
            const double* row = before + static_cast<std::size_t>(source[i]) * n;
            for (int j = 0; j < n; ++j) {
                av += row[j] * v[j];
                ax += row[j] * solutions[t][j];
                axMagnitude += std::fabs(row[j] * solutions[t][j]);
            }
            const double b = rightHandSides[t][permutations[t][i]];
            if (!RowError{std::fabs(luv - av), magnitude}.within()) {
                wrong->push_back({t, rowText("A v", source[i], av), rowText("L U v", i, luv)});
                break;
            }
            if (!RowError{std::fabs(ax - b), axMagnitude + std::fabs(b)}.within()) {
                wrong->push_back({t, rowText("b", source[i], b), rowText("A x", source[i], ax)});
                break;
            }
        }
    }
}

// Flips the lowest exponent bit of one factor entry: the entry doubles or halves.
void LU::spoilOutput(int index) { flipBit(&matrices[index][size / 2][size / 3], 6); }

// The seam's short call leaves out the solve.
void LU::worker(int index) {
    lupDecompose(matrices[index], permutations[index], size);
    if (!cutShort(index))
        lupSolve(matrices[index], permutations[index], rightHandSides[index], solutions[index],
                 intermediates[index], size);
}

void LU::lupDecompose(double** a, int* p, int n) {
    unsigned long long count = 0;
    for (int i = 0; i < n - 1; ++i) {
        const int pivot = pivotRow(a, i, n);
        count += 4ULL * (n - i);
        if (pivot < 0) {
            flopCount += count + 1;
            return;
        }
        std::swap(p[i], p[pivot]);
        if (pivot != i) std::swap_ranges(a[i], a[i] + n, a[pivot]);
        count += 1ULL + 3ULL * n;
        eliminate(a, i, n);
        count += static_cast<unsigned long long>(n + 1 - i) * (3ULL * (n - i) + 2);
    }
    flopCount += count;
}

void LU::lupSolve(double** lu, int* p, double* b, double* x, double* y, int n) {
    unsigned long long count = 0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < i; ++j) sum += lu[i][j] * y[j];
        y[i] = b[p[i]] - sum;
        count += 2ULL + 3ULL * i;
    }
    count += 2ULL * n;
    for (int i = n - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int j = i + 1; j < n; ++j) sum += lu[i][j] * x[j];
        x[i] = (1.0 / lu[i][i]) * (y[i] - sum);
        count += 14ULL + 3ULL * (n - 1 - i);
    }
    flopCount += count;
}

double LU::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(flopCount));
}

}  // namespace zephyrant
