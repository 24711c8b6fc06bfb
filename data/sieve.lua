-- Sieve of Eratosthenes whose flags are bits packed into numbers.
-- Number n is bit floor(n/cm) of cell n%cm; the flags are tested
-- and cleared by division and subtraction, never by bit operations.
local floor, ceil = math.floor, math.ceil
local precision = 50 -- bits per number
local allones = 2^precision - 1

-- Counts the primes up to m, with the flags in p.
function nsieve(p, m)
	local cm = ceil(m / precision)
	for i = 0, cm do p[i] = allones end
	local count, idx, bit = 0, 2, 2
	for i = 2, m do
		local r = p[idx] / bit
		if r - floor(r) >= 0.5 then
			local kidx, kbit = idx, bit
			for k = i + i, m, i do
				kidx = kidx + i
				while kidx >= cm do kidx = kidx - cm; kbit = kbit * 2 end
				local x = p[kidx]
				local y = x / kbit
				if y - floor(y) >= 0.5 then p[kidx] = x - kbit * 0.5 end
			end
			count = count + 1
		end
		idx = idx + 1
		if idx >= cm then idx = 0; bit = bit * 2 end
	end
	return count
end

-- Three sizes, one table.
function benchmark()
	local p = {}
	for i = 0, 2 do nsieve(p, 2^(4 - i) * 10000) end
end
