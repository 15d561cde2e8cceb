/*
 * Stores the room node directory in two Postgres tables, a row for each node and a row for each of
 * its rooms. Register claims an address, Heartbeat refreshes the row and replaces the rooms,
 * Withdraw deletes the row and LiveNodes reads everything back. Each of these runs one transaction
 * under the object's mutex, on a connection that Connection opens on demand and that is dropped
 * after an exception, so that the next call starts with a new one. Age is judged by the database's
 * now() and the callers' nowMs is ignored, so the nodes' clocks need not agree.
 */
#include "server/nodes/PostgresNodeDirectory.h"

#include <algorithm>
#include <string>
#include <vector>

#include <pqxx/pqxx>

#include "protocol/MessageCodec.h"

namespace nodes {

namespace {

// The tables: a node's row goes with its rooms (ON DELETE CASCADE).
// Under an advisory lock: nodes starting together on a fresh database would otherwise race
// to make the same tables (CREATE ... IF NOT EXISTS is not safe against a concurrent one).
const char* const SCHEMA = R"(
SELECT pg_advisory_xact_lock(4739153);
CREATE TABLE IF NOT EXISTS room_nodes (
  address text PRIMARY KEY,
  instance text NOT NULL,
  capacity integer NOT NULL,
  players_on_master integer NOT NULL,
  players_in_rooms integer NOT NULL,
  last_seen timestamptz NOT NULL
);
CREATE TABLE IF NOT EXISTS room_node_rooms (
  node text NOT NULL REFERENCES room_nodes(address) ON DELETE CASCADE,
  name text NOT NULL,
  game_version text NOT NULL,
  max_players integer NOT NULL,
  players integer NOT NULL,
  is_open boolean NOT NULL,
  is_visible boolean NOT NULL,
  lobby bytea NOT NULL,
  PRIMARY KEY (node, name)
);
)";

// The lobby-visible properties, kept in the wire encoding of a property change (as hex on
// the way in and out, decoded and encoded by the database).
std::string EncodeLobby(const protocol::Table& table) {
  std::vector<uint8_t> bytes;
  protocol::Encode(protocol::SetRoomProperties{table}, bytes);
  static const char* const digits = "0123456789abcdef";
  std::string hex;
  // Two digits a byte, the high half first: 0x2f becomes "2f".
  for (uint8_t b : bytes) hex += {digits[b >> 4], digits[b & 15]};
  return hex;
}

protocol::Table DecodeLobby(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Expects lowercase digits, which is what the database's encode(..., 'hex') gives: '7' is 7 and
  // 'c' is 12.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  auto decoded = protocol::Decode(std::span<const uint8_t>(bytes.data(), bytes.size()));
  // Bytes that decode to some other message give an empty table, so the room is still listed,
  // without its properties.
  if (const auto* m = std::get_if<protocol::SetRoomProperties>(&decoded.message)) return m->properties;
  return {};
}

void DropExpired(pqxx::work& tx, uint32_t timeoutMs) {
  // make_interval takes seconds, so 1500 ms is passed as 1.5. The deletion lasts only if the
  // caller commits.
  tx.exec_params("DELETE FROM room_nodes WHERE last_seen < now() - make_interval(secs => $1)", timeoutMs / 1000.0);
}

// The node's rooms replace what it published before: one INSERT for up to ROOMS_A_STATEMENT
// rooms, so a heartbeat costs a few round trips however many rooms the node holds.
void WriteRooms(pqxx::work& tx, const rooms::NodeStatus& status) {
  // Rooms that were closed must go, and those still open would collide with their old rows on the
  // primary key (node, name). Both steps share the caller's transaction, so other connections see
  // the old list until the commit.
  tx.exec_params("DELETE FROM room_node_rooms WHERE node = $1", status.address);
  constexpr size_t ROOMS_A_STATEMENT = 1000;  // 8 parameters a room, under the 65535 allowed
  // 2500 rooms take three statements, of 1000, 1000 and 500; a node without rooms sends none.
  for (size_t first = 0; first < status.rooms.size(); first += ROOMS_A_STATEMENT) {
    const size_t end = std::min(status.rooms.size(), first + ROOMS_A_STATEMENT);
    std::string sql =
        "INSERT INTO room_node_rooms (node, name, game_version, max_players, players, is_open, is_visible, lobby) "
        "VALUES ";
    std::vector<std::string> values;
    values.reserve((end - first) * 8);
    for (size_t i = first; i < end; ++i) {
      const rooms::DirectoryRoom& r = status.rooms[i];
      // The parameters used so far in this statement: 0 for the first room, which takes $1 to $8,
      // and 8 for the second, which takes $9 to $16.
      const size_t n = values.size();
      sql += (i == first ? "(" : ", (");
      for (int k = 1; k <= 7; ++k) sql += "$" + std::to_string(n + k) + ", ";
      sql += "decode($" + std::to_string(n + 8) + ", 'hex'))";
      // The order must match the column list above. Every value goes as text and the database
      // converts it to the column's type.
      for (std::string v : {status.address, r.name, r.gameVersion, std::to_string(int(r.maxPlayers)),
                            std::to_string(int(r.players)), std::string(r.isOpen ? "true" : "false"),
                            std::string(r.isVisible ? "true" : "false"), EncodeLobby(r.lobbyProperties)})
        values.push_back(std::move(v));
    }
    tx.exec_params(sql, pqxx::prepare::make_dynamic_params(values));
  }
}

}  // namespace

struct PostgresNodeDirectory::Link {
  explicit Link(const std::string& url) : c(url) {}
  pqxx::connection c;
};

PostgresNodeDirectory::PostgresNodeDirectory(std::string url_, uint32_t nodeTimeoutMs)
    : url(std::move(url_)), timeoutMs(nodeTimeoutMs) {}

PostgresNodeDirectory::~PostgresNodeDirectory() = default;

// The caller must hold the mutex. The result is valid until the connection is next reset.
PostgresNodeDirectory::Link& PostgresNodeDirectory::Connection() {
  if (connection && !connection->c.is_open()) connection.reset();
  if (!connection) {
    auto made = std::make_unique<Link>(url);
    pqxx::work tx(made->c);
    tx.exec(SCHEMA);
    tx.commit();
    // Kept only once the tables are committed, so a failure before this leaves no connection and
    // the next call tries the schema again. The move passes on the pointer alone, so the
    // transaction still refers to the same connection.
    connection = std::move(made);
  }
  return *connection;
}

bool PostgresNodeDirectory::Check(std::string* error) {
  std::lock_guard<std::mutex> lock(mutex);
  try {
    // Connects and makes the tables if there is no open connection; with one already open, no
    // query is sent.
    Connection();
    return true;
  } catch (const std::exception& e) {
    connection.reset();
    if (error) *error = std::string("the room node directory's database cannot be used: ") + e.what();
    return false;
  }
}

bool PostgresNodeDirectory::Register(const rooms::NodeStatus& status, uint64_t, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex);
  try {
    pqxx::work tx(Connection().c);
    // Must come before the insert: the row of a node that stopped without withdrawing would
    // otherwise keep its address taken.
    DropExpired(tx, timeoutMs);
    auto inserted = tx.exec_params(
        "INSERT INTO room_nodes (address, instance, capacity, players_on_master, players_in_rooms, last_seen) "
        "VALUES ($1, $2, $3, $4, $5, now()) ON CONFLICT (address) DO NOTHING",
        status.address, status.instance, int64_t(status.capacity), int64_t(status.playersOnMaster),
        int64_t(status.playersInRooms));
    // The conflict clause turns a taken address into zero rows instead of an error. The row may
    // even carry the same instance. Returning without a commit rolls the transaction back, the
    // expiry included.
    if (inserted.affected_rows() == 0) {
      if (error) *error = "another live room node is registered at " + status.address;
      return false;
    }
    WriteRooms(tx, status);
    tx.commit();
    return true;
  } catch (const std::exception& e) {
    // The transaction was already destroyed when the try block was left, so nothing refers to the
    // connection any more.
    connection.reset();
    if (error) *error = std::string("the room node directory's database cannot be used: ") + e.what();
    return false;
  }
}

bool PostgresNodeDirectory::Heartbeat(const rooms::NodeStatus& status, uint64_t) {
  std::lock_guard<std::mutex> lock(mutex);
  try {
    pqxx::work tx(Connection().c);
    DropExpired(tx, timeoutMs);
    auto updated = tx.exec_params(
        "UPDATE room_nodes SET capacity = $3, players_on_master = $4, players_in_rooms = $5, last_seen = now() "
        "WHERE address = $1 AND instance = $2",
        status.address, status.instance, int64_t(status.capacity), int64_t(status.playersOnMaster),
        int64_t(status.playersInRooms));
    // No row matches when this node's own was dropped as expired, just above or earlier, or when
    // another instance holds the address. The node then has to register again.
    if (updated.affected_rows() == 0) return false;
    WriteRooms(tx, status);
    tx.commit();
    return true;
  } catch (const std::exception&) {
    connection.reset();
    // The same answer as for a dropped node: the caller cannot tell a database failure from it.
    return false;
  }
}

void PostgresNodeDirectory::Withdraw(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex);
  try {
    pqxx::work tx(Connection().c);
    tx.exec_params("DELETE FROM room_nodes WHERE address = $1", address);
    tx.commit();
  } catch (const std::exception&) {
    connection.reset();  // its heartbeats stop: the directory drops it after the timeout
  }
}

std::vector<rooms::NodeStatus> PostgresNodeDirectory::LiveNodes(uint64_t) {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<rooms::NodeStatus> out;
  try {
    pqxx::work tx(Connection().c);
    DropExpired(tx, timeoutMs);
    for (const auto& row : tx.exec("SELECT address, instance, capacity, players_on_master, players_in_rooms "
                                   "FROM room_nodes ORDER BY address")) {
      rooms::NodeStatus s;
      s.address = row[0].as<std::string>();
      s.instance = row[1].as<std::string>();
      s.capacity = row[2].as<uint32_t>();
      s.playersOnMaster = row[3].as<uint32_t>();
      s.playersInRooms = row[4].as<uint32_t>();
      out.push_back(std::move(s));
    }
    for (const auto& row : tx.exec("SELECT node, name, game_version, max_players, players, is_open, is_visible, encode(lobby, 'hex') "
                                   "FROM room_node_rooms ORDER BY node, name")) {
      const std::string node = row[0].as<std::string>();
      // A room whose node is not in the list is skipped. That can happen because, at the default
      // isolation level, the second query may see a node that registered after the first one ran.
      for (rooms::NodeStatus& s : out) {
        if (s.address != node) continue;
        rooms::DirectoryRoom r;
        r.name = row[1].as<std::string>();
        r.gameVersion = row[2].as<std::string>();
        r.maxPlayers = static_cast<uint8_t>(row[3].as<int>());
        r.players = static_cast<uint8_t>(row[4].as<int>());
        r.isOpen = row[5].as<bool>();
        r.isVisible = row[6].as<bool>();
        r.lobbyProperties = DecodeLobby(row[7].as<std::string>());
        s.rooms.push_back(std::move(r));
      }
    }
    tx.commit();
  } catch (const std::exception&) {
    connection.reset();
    // A failure halfway gives an empty list rather than nodes with part of their rooms; to the
    // caller it looks the same as no live nodes.
    out.clear();
  }
  return out;
}

}  // namespace nodes
