// The LU workload: its generator, its operation counts, its pivoting and its solution.
#include "benchmark/lu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zephyrant {
namespace {

const Benchmark::Parameters kLuSingle = {kLUDecomposition, false, false};

// A square matrix as row pointers, with the permutation and work vectors of one solve.
struct System {
    // rows points into storage, so row-pointer code works on the nested vectors; p starts as the
    // identity permutation.
    explicit System(int n) : n(n), storage(n, std::vector<double>(n)), rows(n), p(n), b(n), x(n), y(n) {
        for (int i = 0; i < n; ++i) {
            rows[i] = storage[i].data();
            p[i] = i;
        }
    }
    int n;
    std::vector<std::vector<double>> storage;
    std::vector<double*> rows;
    std::vector<int> p;
    std::vector<double> b, x, y;
};

TEST(LUTest, GeneratorDrawsTheKnownSequence) {
    int state = 1325;
    // luRandom advances the state in place, so the order of these draws matters.
    EXPECT_EQ(0.24837763851921033, luRandom(&state));
    EXPECT_EQ(0.4829705886002196, luRandom(&state));
    EXPECT_EQ(0.2866825965639382, luRandom(&state));
    EXPECT_EQ(615646188 ^ 123459876, state);
}

TEST(LUTest, WorkerCallCountsByMatrixOrder) {
    const struct {
        int n;
        double count;
    } cases[] = {{2, 81}, {3, 180}, {128, 2296305}};
    for (const auto& c : cases) {
        LU lu(&kLuSingle, c.n);
        // Each run is checked separately, so the count must not depend on which factors the
        // previous run left.
        for (int run = 0; run < 8; ++run) {  // later runs refactorise the previous factors
            lu.reset();
            lu.worker(0);
            EXPECT_EQ(c.count, lu.computeResult(1.0)) << "n = " << c.n << ", run " << run;
        }
    }
}

TEST(LUTest, ZeroFirstColumnStopsAfterTheSearch) {
    LU lu(&kLuSingle, 2);
    System system(4);
    for (int i = 0; i < 4; ++i) {
        // Column 0 stays zero, so no pivot can be found in the first column.
        for (int j = 1; j < 4; ++j) system.storage[i][j] = i + j;
    }
    const std::vector<std::vector<double>> before = system.storage;
    lu.reset();
    lu.lupDecompose(system.rows.data(), system.p.data(), 4);
    EXPECT_EQ(4 * 4 + 1, lu.computeResult(1.0));
    // With no usable pivot, the matrix must be left untouched.
    EXPECT_EQ(before, system.storage);
}

TEST(LUTest, TiesPickTheLowestRow) {
    LU lu(&kLuSingle, 2);
    System system(3);
    // Column 0 holds 1, -2 and 2; the last two tie at magnitude 2, and row 1 must win.
    const double values[3][3] = {{1, 1, 1}, {-2, 3, 1}, {2, 5, 7}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) system.storage[i][j] = values[i][j];
    }
    lu.lupDecompose(system.rows.data(), system.p.data(), 3);
    EXPECT_EQ(1, system.p[0]);
    // Storage row 0 is expected to hold the pivot row's values afterwards, and its entries stay as
    // the first row of U.
    EXPECT_EQ(-2.0, system.storage[0][0]);
    EXPECT_EQ(3.0, system.storage[0][1]);
}

// Each run starts from the matrix as drawn, not from the factors the run before left: two runs
// give the same solution bit for bit, and each passes the check.
TEST(LUTest, EveryRunFactorsTheMatrixAsDrawn) {
    const int n = 32;
    LU lu(&kLuSingle, n);
    std::vector<std::vector<double>> solutions;
    for (int run = 0; run < 3; ++run) {
        lu.reset();
        lu.poisonOutputs();
        lu.worker(0);
        std::vector<WrongResult> wrong;
        lu.verify(&wrong);
        EXPECT_TRUE(wrong.empty()) << "run " << run;
        // Copies the first n entries of worker 0's solution.
        solutions.emplace_back(lu.solution(0), lu.solution(0) + n);
    }
    EXPECT_EQ(solutions[0], solutions[1]);
    EXPECT_EQ(solutions[0], solutions[2]);
}

TEST(LUTest, SolutionSolvesTheSystem) {
    const int n = 128;
    // The order given here is unused below; the object only supplies lupDecompose and lupSolve for
    // the 128 x 128 system.
    LU lu(&kLuSingle, 2);
    System system(n);
    int state = 1325;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) system.storage[i][j] = luRandom(&state);
        system.b[i] = luRandom(&state);
    }
    // The decomposition overwrites the rows in place, so the original matrix is kept for the
    // residual check.
    const std::vector<std::vector<double>> a = system.storage;
    lu.lupDecompose(system.rows.data(), system.p.data(), n);
    lu.lupSolve(system.rows.data(), system.p.data(), system.b.data(), system.x.data(),
                system.y.data(), n);
    for (int i = 0; i < n; ++i) {
        double product = 0.0;
        for (int j = 0; j < n; ++j) product += a[i][j] * system.x[j];
        // Each row of A x must reproduce b to within 1e-9.
        EXPECT_NEAR(system.b[i], product, 1e-9) << "row " << i;
    }
}

}  // namespace
}  // namespace zephyrant
