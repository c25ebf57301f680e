// SPDX-License-Identifier: MIT
// Work for the compiler alone: the sum of i mod 7 for i below TERMS, worked
// out while compiling, and checked when run against its closed form.
constexpr long long Sum(long long terms)
{
    long long sum = 0;
    for (long long i = 0; i < terms; ++i)
        sum += i % 7;
    return sum;
}

constexpr long long kCompiled = Sum(TERMS);

int main()
{
    const long long weeks = TERMS / 7;
    const long long rest = TERMS % 7;
    return kCompiled == weeks * 21 + rest * (rest - 1) / 2 ? 0 : 1;
}
