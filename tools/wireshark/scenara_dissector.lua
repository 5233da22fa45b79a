-- Wireshark dissector for the network plug-in's datagrams: the frame "ESDD" with the universe,
-- the poll "ESPP" and its two answers, the poll reply "ESPR" and the acknowledgement "ESAP".
-- A datagram that breaks its layout is marked malformed (expert group Malformed), with every
-- field it does have still decoded.
--
-- On UDP port 3333 every datagram is decoded. Polls and their answers travel between ports the
-- systems chose, so on any other port a heuristic ("scenara_udp", on by default) recognises the
-- four datagrams by their fixed bytes and exact length: a 521-byte frame with its whole 9-byte
-- header, a 5-byte poll, a 28-byte reply with its 6 zero bytes after the tag, the 6-byte
-- acknowledgement. That leaves a foreign datagram only when it has these lengths and bytes, and
-- Wireshark asks heuristics only about what no port's dissector took. Anything else off port
-- 3333 (a cut frame, a poll with further bytes) needs "Decode As"; the heuristic can be turned
-- off under Analyze > Enabled Protocols.
--
-- Install: copy this file into Wireshark's personal Lua plug-in folder (`tshark -G folders`
-- names it, on Linux ~/.local/lib/wireshark/plugins/), or load it for one run with
-- `wireshark -X lua_script:scenara_dissector.lua` (tshark alike).

local scenara = Proto("scenara", "Scenara network output")

local PORT = 3333
local FRAME_LENGTH = 521
local HEADER_LENGTH = 9
local CHANNELS = 512
local REPLY_LENGTH = 28
local ACK_LENGTH = 6
local NODE_NAME_LENGTH = 9
-- Channels listed in the Info column; the tree lists them all.
local INFO_CHANNELS = 8

local f = scenara.fields
f.tag = ProtoField.string("scenara.tag", "Tag")
f.constant = ProtoField.bytes("scenara.frame.constant", "Constant bytes", base.SPACE)
f.channel_count = ProtoField.uint16("scenara.frame.channel_count", "Channel count", base.DEC)
f.levels = ProtoField.bytes("scenara.frame.levels", "Levels of channels 1-512", base.SPACE)
f.active = ProtoField.uint16("scenara.frame.active", "Channels not 0", base.DEC)
f.channel = ProtoField.uint16("scenara.frame.channel", "Channel", base.DEC)
f.level = ProtoField.uint8("scenara.frame.level", "Level", base.DEC)
f.selector = ProtoField.uint8("scenara.poll.selector", "Reply selector", base.DEC)
f.asks = ProtoField.string("scenara.poll.asks_for", "Asks for")
f.ignored = ProtoField.bytes("scenara.poll.ignored", "Ignored bytes", base.SPACE)
f.reply_zero1 = ProtoField.bytes("scenara.reply.zero1", "Zero bytes", base.SPACE)
f.value = ProtoField.uint16("scenara.reply.value", "Value (high byte first)", base.DEC)
f.reply_zero2 = ProtoField.bytes("scenara.reply.zero2", "Zero bytes", base.SPACE)
f.node_name = ProtoField.string("scenara.reply.node_name", "Node name")
f.reply_zero3 = ProtoField.bytes("scenara.reply.zero3", "Zero bytes", base.SPACE)
f.ack_byte4 = ProtoField.uint8("scenara.ack.byte4", "Byte 4", base.HEX)
f.ack_byte5 = ProtoField.uint8("scenara.ack.byte5", "Byte 5", base.HEX)

local malformed = ProtoExpert.new("scenara.malformed", "Malformed datagram", expert.group.MALFORMED,
                                  expert.severity.ERROR)
scenara.experts = {malformed}

-- Adds `field` over `length` bytes at `offset` if the datagram holds them; the item or nil.
local function add(tree, field, tvb, offset, length, little_endian)
  if tvb:len() < offset + length then return nil end
  if little_endian then return tree:add_le(field, tvb(offset, length)) end
  return tree:add(field, tvb(offset, length))
end

-- The datagram's problems, each an expert item on the protocol's tree, and the Info column.
local Problems = {}
Problems.__index = Problems

local function new_problems(tree, tvb)
  return setmetatable({tree = tree, tvb = tvb, texts = {}}, Problems)
end

function Problems:add(text)
  self.tree:add_proto_expert_info(malformed, text)
  self.texts[#self.texts + 1] = text
end

function Problems:length(expected)
  if self.tvb:len() ~= expected then
    self:add(string.format("Length %d, expected %d", self.tvb:len(), expected))
  end
end

-- The bytes from `offset` to `offset + #expected - 1` hold `expected`, as far as the datagram goes.
function Problems:bytes(offset, expected, what)
  for i = 1, #expected do
    local at = offset + i - 1
    if at < self.tvb:len() and self.tvb(at, 1):uint() ~= expected[i] then
      self:add(string.format("%s: byte %d is 0x%02X, expected 0x%02X", what, at,
                             self.tvb(at, 1):uint(), expected[i]))
    end
  end
end

function Problems:info()
  if #self.texts == 0 then return "" end
  return " [Malformed: " .. table.concat(self.texts, "; ") .. "]"
end

local function zeros(n)
  local list = {}
  for i = 1, n do list[i] = 0 end
  return list
end

local function dissect_frame(tvb, tree, problems)
  problems:length(FRAME_LENGTH)
  add(tree, f.constant, tvb, 4, 3)
  problems:bytes(4, {0x00, 0x01, 0x01}, "Constant bytes")
  local count = add(tree, f.channel_count, tvb, 7, 2, true)
  if count and tvb(7, 2):le_uint() ~= CHANNELS then
    problems:add(string.format("Channel count %d, expected %d", tvb(7, 2):le_uint(), CHANNELS))
  end
  local available = math.min(math.max(tvb:len() - HEADER_LENGTH, 0), CHANNELS)
  if available == 0 then return "Frame" end
  tree:add(f.levels, tvb(HEADER_LENGTH, available))

  local active = {}
  for channel = 1, available do
    if tvb(HEADER_LENGTH + channel - 1, 1):uint() ~= 0 then active[#active + 1] = channel end
  end
  local list = tree:add(f.active, tvb(HEADER_LENGTH, available), #active)
  local shown = {}
  for i, channel in ipairs(active) do
    local range = tvb(HEADER_LENGTH + channel - 1, 1)
    local item = list:add(f.level, range)
    item:set_text(string.format("Channel %d: %d", channel, range:uint()))
    item:add(f.channel, range, channel):set_generated()
    if i <= INFO_CHANNELS then shown[#shown + 1] = channel .. "=" .. range:uint() end
  end
  if #active > INFO_CHANNELS then shown[#shown + 1] = "..." end
  if #active == 0 then return "Frame, all channels 0" end
  return string.format("Frame, %d channel%s not 0: %s", #active, #active == 1 and "" or "s",
                       table.concat(shown, " "))
end

local function dissect_poll(tvb, tree, problems)
  local selector = add(tree, f.selector, tvb, 4, 1)
  if not selector then
    problems:add("No reply selector")
    return "Poll"
  end
  local asks = tvb(4, 1):uint() == 0 and "the acknowledgement" or "the poll reply"
  tree:add(f.asks, tvb(4, 1), asks):set_generated()
  if tvb:len() > 5 then tree:add(f.ignored, tvb(5)) end
  return "Poll, asks for " .. asks
end

local function dissect_reply(tvb, tree, problems)
  problems:length(REPLY_LENGTH)
  add(tree, f.reply_zero1, tvb, 4, 6)
  problems:bytes(4, zeros(6), "Zero bytes")
  local value = add(tree, f.value, tvb, 10, 2)
  add(tree, f.reply_zero2, tvb, 12, 2)
  problems:bytes(12, zeros(2), "Zero bytes")
  local name = add(tree, f.node_name, tvb, 14, NODE_NAME_LENGTH)
  add(tree, f.reply_zero3, tvb, 23, 5)
  problems:bytes(23, zeros(5), "Zero bytes")
  local text = "Poll reply"
  if value then text = text .. ", value " .. tvb(10, 2):uint() end
  if name then text = text .. ", node name " .. tvb(14, NODE_NAME_LENGTH):stringz() end
  return text
end

local function dissect_ack(tvb, tree, problems)
  problems:length(ACK_LENGTH)
  add(tree, f.ack_byte4, tvb, 4, 1)
  add(tree, f.ack_byte5, tvb, 5, 1)
  problems:bytes(4, {0xFF, 0x00}, "Acknowledgement")
  return "Acknowledgement"
end

local kinds = {
  ESDD = dissect_frame,
  ESPP = dissect_poll,
  ESPR = dissect_reply,
  ESAP = dissect_ack,
}

function scenara.dissector(tvb, pinfo, root)
  pinfo.cols.protocol = "Scenara"
  local tree = root:add(scenara, tvb())
  local problems = new_problems(tree, tvb)
  local tag = tvb(0, math.min(4, tvb:len())):string()
  tree:add(f.tag, tvb(0, math.min(4, tvb:len())))
  local dissect = kinds[tag]
  local info
  if dissect then
    info = dissect(tvb, tree, problems)
  else
    problems:add(string.format("Unknown tag \"%s\"", tag))
    info = "Unknown datagram"
  end
  pinfo.cols.info = info .. problems:info()
  return tvb:len()
end

DissectorTable.get("udp.port"):add(PORT, scenara)

-- Byte `at` of the datagram is `value`, for each pair.
local function holds(tvb, bytes)
  for at, value in pairs(bytes) do
    if tvb(at, 1):uint() ~= value then return false end
  end
  return true
end

local E, S, D, P, R, A = 0x45, 0x53, 0x44, 0x50, 0x52, 0x41
-- The bytes each datagram always has, by offset, under its length.
local recognised = {
  [FRAME_LENGTH] = {[0] = E, S, D, D, 0x00, 0x01, 0x01, CHANNELS % 256, math.floor(CHANNELS / 256)},
  [5] = {[0] = E, S, P, P},
  [REPLY_LENGTH] = {[0] = E, S, P, R, 0, 0, 0, 0, 0, 0},
  [ACK_LENGTH] = {[0] = E, S, A, P, 0xFF, 0x00},
}

local function heuristic(tvb, pinfo, root)
  local bytes = recognised[tvb:len()]
  if not bytes or not holds(tvb, bytes) then return false end
  scenara.dissector(tvb, pinfo, root)
  return true
end

scenara:register_heuristic("udp", heuristic)
