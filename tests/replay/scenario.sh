# The host session of the replay, as ovhost-sql's actions: a table with a
# column of every type, a row of values at the types' edges (texts with
# characters above U+FFFF among them) and a row of NULLs, read back through
# the SQL-function interface, listed and described; then a table worked on
# through the host's table, by raw slot in the host's order: browsed both
# ways by its unique key and by a non-unique item, searched exactly and
# generically, a record added, one modified and one deleted (characters
# above U+FFFF in the data), and read back through the SQL-function
# interface. Sourced by
# scripts/replay-record.sh and scripts/build-windows.sh.
# shellcheck disable=SC2034
replay_scenario=(
  --query "CREATE TABLE replay_types (id INT PRIMARY KEY, ti TINYINT, si SMALLINT UNSIGNED, mi MEDIUMINT,
    bi BIGINT, bu BIGINT UNSIGNED, de DECIMAL(30,10), fl FLOAT, do DOUBLE, bt BIT(12), da DATE,
    dt DATETIME(6), ts TIMESTAMP NULL, tm TIME(3), yr YEAR, ch CHAR(10), vc VARCHAR(50), tt TINYTEXT,
    tx TEXT, mt MEDIUMTEXT, lt LONGTEXT, bn BINARY(4), vb VARBINARY(16), tb TINYBLOB, bl BLOB,
    mb MEDIUMBLOB, lb LONGBLOB, en ENUM('un','deux'), st SET('a','b','c'), js JSON, ge POINT,
    uu UUID, i6 INET6, l1 VARCHAR(20) CHARACTER SET latin1) CHARACTER SET utf8mb4"
  --query "INSERT INTO replay_types VALUES (1, -128, 65535, -8388608, -9223372036854775808,
    18446744073709551615, -12345678901234567890.0123456789, 3.25, -1.5e-300, b'101010101010',
    '1000-01-01', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07', '-838:59:59.000', 2155,
    'é北京', 'G clef 𝄞 smile 😀 end', 'tab	and \\\\ back', REPEAT('ab', 300), 'Ünïcödé', '',
    X'00FF7F80', X'0001', X'', X'89504E470D0A1A0A', X'F09F9880', X'00', 'deux', 'a,c',
    '{\"k\": [1, \"😀\"]}', POINT(1.5, -2), '123e4567-e89b-12d3-a456-426614174000', '::1', 'café')"
  --query "INSERT INTO replay_types (id) VALUES (2)"
  --query "SELECT * FROM replay_types ORDER BY id"
  --query "SELECT CONCAT('😀', 'x', '𝄞') AS pairs, CHAR_LENGTH('😀𝄞') AS characters, LENGTH('😀') AS bytes"
  --query "SELECT id, vc, tx FROM replay_types WHERE vc LIKE '%😀%'"
  --query "UPDATE replay_types SET vc = CONCAT(vc, '!') WHERE id = 1"
  --list tables
  --columns replay_types
  --query "DROP TABLE replay_types"
  --query "CREATE TABLE replay_people (id INT PRIMARY KEY, grp SMALLINT NULL,
    name VARCHAR(40) CHARACTER SET utf8mb4 NOT NULL, code VARCHAR(8) CHARACTER SET latin1,
    KEY (grp), KEY (name)) CHARACTER SET utf8mb4"
  --query "INSERT INTO replay_people VALUES (1, 2, 'abc1', 'A'), (2, NULL, 'b2', NULL), (3, 2, 'ab3', 'C'),
    (4, 0, 'G clef 𝄞', 'D'), (5, 1, 'abc5', 'E'), (6, 2, 'smile 😀', 'F'), (7, NULL, 'ab7', 'G'), (8, 1, 'b8', 'H')"
  --table replay_people
  --browse id
  --browse grp
  --find id=5
  --find grp=2
  --find-generic name=ab
  --find "name=smile 😀"
  --add "id=9;grp=1;name=added 😀 and 𝄞;code=I"
  --modify "id=3;name=modified 𝄞;grp=NULL"
  --delete id=6
  --browse name
  --query "SELECT id, grp, name, HEX(name) AS utf8, code FROM replay_people ORDER BY id"
  --query "DROP TABLE replay_people"
)
