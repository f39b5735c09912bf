ardour {
	["type"]    = "dsp",
	name        = "Zabrin Test MIDI Capture",
	category    = "Utility",
	license     = "MIT",
	author      = "Zabrin tests",
	description = [[Passes MIDI through and keeps the raw bytes of every event, for a session script to read]]
}

-- Shared memory: [0] events kept, [1] cycles run, then four ints per event (size and the
-- first three bytes).
local capacity = 256

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	self:shmem ():allocate (2 + capacity * 4)
	self:shmem ():atomic_set_int (0, 0)
	self:shmem ():atomic_set_int (1, 0)
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	local shmem = self:shmem ()
	shmem:atomic_set_int (1, shmem:atomic_get_int (1) + 1)
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib == ARDOUR.ChanMapping.Invalid then
		return
	end
	local count = shmem:atomic_get_int (0)
	local store = shmem:to_int (2):array ()
	for _, e in pairs (bufs:get_midi (ib):table ()) do
		if count < capacity then
			local d = e:buffer ():array ()
			store[count * 4 + 1] = e:size ()
			for j = 1, 3 do
				store[count * 4 + 1 + j] = (j <= e:size ()) and d[j] or 0
			end
			count = count + 1
		end
	end
	shmem:atomic_set_int (0, count)
end
