-- Run by Ardour's session runner (ardour7-lua) under Xvfb: a new session on the dummy
-- backend with a MIDI track holding Zabrin (found by Ardour's own LinuxVST scan) and, after
-- it, a capture of the MIDI it sends; a second MIDI track records the first one's output.
-- A key is pressed and let go with XTest while the transport records; the script checks the
-- bytes that leave Zabrin in Ardour's chain and the note Ardour recorded.
--
-- Arguments: session directory, the XTest key command, the X keycode to press, the note and
-- velocity expected of it, and the edition to load: "LXVST" (zabrin.so, the default) or "LV2"
-- (the zabrin.lv2 bundle, which Ardour finds through LV2_PATH).
local session_dir, xtest_key, keycode = arg[1], arg[2], tonumber (arg[3])
local note, velocity = tonumber (arg[4]), tonumber (arg[5])
local edition = arg[6] or "LXVST"

local function say (text)
	io.stdout:write (text .. "\n")
	io.stdout:flush ()
end

local function fail (text)
	say ("ARDOUR-TEST: FAIL: " .. text)
	error (text)
end

local function check (condition, text)
	if not condition then
		fail (text)
	end
	say ("ok: " .. text)
end

local function key (direction)
	local ok = os.execute (string.format ("'%s' %s %d", xtest_key, direction, keycode))
	check (ok, "XTest key " .. direction .. " " .. keycode)
end

local s = create_session (session_dir, "zabrin", 48000)
check (s ~= nil, "session created on " .. AudioEngine:current_backend_name () .. " backend")
check (AudioEngine:running (), "engine running")

local found = nil
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	if p.type == ARDOUR.PluginType[edition] and p.name == "Zabrin" then
		found = p
	end
end
check (found ~= nil, "Ardour's " .. edition .. " plug-ins list Zabrin")
say ("   " .. found.name .. " by " .. found.creator .. ", id " .. found.unique_id .. ", " .. found.path)

local midi = ARDOUR.DataType ("midi")
local function midi_track (name, instrument)
	local list = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (midi, 1),
		false, instrument, nil, nil, 1, name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, false, false)
	check (list:size () == 1, "MIDI track " .. name)
	return list:front ()
end

local player = midi_track ("Zabrin", found)
check (not player:nth_plugin (0):isnil () and player:nth_plugin (0):display_name () == "Zabrin",
	"Zabrin is the track's instrument")
local capture = ARDOUR.LuaAPI.new_luaproc (Session, "Zabrin Test MIDI Capture")
check (not capture:isnil (), "capture processor made")
check (player:add_processor_by_index (capture, -1, nil, true) == 0, "capture placed after Zabrin")
local shmem = capture:to_insert ():plugin (0):to_luaproc ():shmem ()

local take = midi_track ("Take", ARDOUR.PluginInfo ())
player:output ():disconnect_all (nil)
take:input ():disconnect_all (nil)
check (player:output ():midi (0):connect (take:input ():midi (0):name ()) == 0,
	"Zabrin's track output feeds the Take track")

take:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local waited = 0
while not Session:actively_recording () and waited < 50 do
	sleep (0.1)
	waited = waited + 1
end
check (Session:actively_recording (), "transport recording")
sleep (0.5)
check (shmem:atomic_get_int (1) > 0, "the track processes (" .. shmem:atomic_get_int (1) .. " cycles)")
check (shmem:atomic_get_int (0) == 0, "no MIDI before a key is pressed")

-- The events kept so far, as "90 3C 7F" texts.
local function events ()
	local list = {}
	local store = shmem:to_int (2):array ()
	for i = 0, shmem:atomic_get_int (0) - 1 do
		local size = store[i * 4 + 1]
		local text = {}
		for j = 1, math.min (size, 3) do
			text[#text + 1] = string.format ("%02X", store[i * 4 + 1 + j])
		end
		list[#list + 1] = table.concat (text, " ")
	end
	return list
end

local function wait_for (count)
	for _ = 1, 50 do
		if shmem:atomic_get_int (0) >= count then
			break
		end
		sleep (0.1)
	end
	return events ()
end

local on = string.format ("90 %02X %02X", note, velocity)
local off = string.format ("90 %02X 00", note)

key ("down")
local seen = wait_for (1)
check (#seen == 1 and seen[1] == on, "Note On " .. on .. " left Zabrin (seen: " .. table.concat (seen, ", ") .. ")")
sleep (0.5)
key ("up")
seen = wait_for (2)
check (#seen == 2 and seen[2] == off, "note-off " .. off .. " left Zabrin (seen: " .. table.concat (seen, ", ") .. ")")
sleep (0.5)
check (#events () == 2, "nothing more after the release")

Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
waited = 0
while Session:transport_rolling () and waited < 50 do
	sleep (0.1)
	waited = waited + 1
end
sleep (0.5)
Session:disable_record (false, false)

local notes = {}
for region in take:playlist ():region_list ():iter () do
	for n in ARDOUR.LuaAPI.note_list (region:to_midiregion ():model ()):iter () do
		notes[#notes + 1] = n
		say (string.format ("   recorded: note %d velocity %d channel %d, at %s for %s",
			n:note (), n:velocity (), n:channel (), n:time ():str (), n:length ():str ()))
	end
end
check (#notes == 1, "the Take track recorded one note")
check (notes[1]:note () == note and notes[1]:velocity () == velocity and notes[1]:channel () == 0,
	"the recorded note is " .. note .. " at velocity " .. velocity .. " on channel 1")
-- A length in beats and ticks, "2:11"; a note whose note-off never came has none.
local beats, ticks = notes[1]:length ():str ():match ("^(%d+):(%d+)$")
check (beats ~= nil and (tonumber (beats) > 0 or tonumber (ticks) > 0),
	"the recorded note ends (its note-off reached the track)")

close_session ()
say ("ARDOUR-TEST: PASS")
