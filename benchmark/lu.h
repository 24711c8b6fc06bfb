// The LU decomposition workload: LUP factorisation and one solve per thread, counted by formula.
#pragma once

#include <atomic>
#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

// One draw of the matrix generator (minimal standard generator, Schrage's method, state stored
// masked); advances *state and returns a value in (0, 1).
double luRandom(int* state);

class LU : public Benchmark {
public:
    static Benchmark* factory(const Parameters* parameters);

    // Draws each thread's n x n matrix and right-hand side from the process-wide generator.
    explicit LU(const Parameters* parameters, int size = 128);
    ~LU() override;

    BenchmarkUnit units() override { return kFlops; }
    // Clears the count and puts back each worker's matrix as drawn, in row order: every run
    // factorises the same matrix.
    void reset() override;
    void worker(int index) override;
    double computeResult(double elapsed) override;

    // Factorises a in place with partial pivoting (lowest row among equal magnitudes), recording
    // the row order in p. Stops early, counting what it did, at a column with no non-zero pivot.
    void lupDecompose(double** a, int* p, int n);
    // Solves with the factors: y by forward, x by back substitution.
    void lupSolve(double** lu, int* p, double* b, double* x, double* y, int n);

    // Invariants of each worker's last run, each row within kTolerance of its magnitude: the
    // factors multiply back to the rows of the matrix they were made from, in pivot order
    // (tested on one vector), and that matrix times the solution gives the right-hand side.
    // Every solution entry not a number before the run: a solve that did not happen shows.
    void poisonOutputs() override;
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;
    static constexpr double kTolerance = 1e-10;
    // Visible for tests: worker `index`'s solution after its last run.
    const double* solution(int index) const { return solutions[index]; }

private:
    void generate(int thread);

    std::atomic<unsigned long long> flopCount{0};
    int size;
    std::vector<double**> matrices;
    std::vector<double*> rightHandSides;
    std::vector<int*> permutations;
    std::vector<double*> solutions;
    std::vector<double*> intermediates;
    // Each worker's matrix as drawn, row after row: what every run starts from.
    std::vector<std::vector<double>> originals;
};

}  // namespace zephyrant
