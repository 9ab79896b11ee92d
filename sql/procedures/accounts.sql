-- The people's accounts: the list the administrators see, and every change to an account.

-- The people's accounts with their role, for the administrators (who may not read the server's account tables).
CREATE OR REPLACE SQL SECURITY DEFINER VIEW `kavrin_accounts` AS SELECT g.User AS name, m.Role AS role, IF(IFNULL(JSON_VALUE(g.Priv, '$.account_locked'), '0') IN ('1', 'true'), 1, 0) AS locked FROM mysql.global_priv g JOIN mysql.roles_mapping m ON m.User = g.User AND m.Host = g.Host WHERE g.Host = '%' AND m.Role LIKE 'kavrin\\_%';

DELIMITER $$

-- Every change to a person's account, run as the procedure's definer: administrators hold no server-wide
-- account rights (with those they could take over the superuser's account), only the right to call this. It
-- touches only accounts that hold one of the roles (or makes a new one with its role), takes only plain names
-- and the server's password hashes, and makes the role the default of the account's every session. The role
-- is given through the server's role table rather than GRANT, which would need the admin option on the role.
-- Its refusals are plain codes the client words in Russian. The comment is the marker the previous version of
-- the client compares before it sets up roles of its own: kept, so that it leaves this version's grants alone.
-- action: 'add' (new_role, pw_hash), 'role' (new_role), 'password' (pw_hash), 'lock', 'unlock'.
CREATE OR REPLACE PROCEDURE `kavrin_account`(IN action VARCHAR(16), IN account VARCHAR(80), IN new_role VARCHAR(64), IN pw_hash VARCHAR(64))
  SQL SECURITY DEFINER COMMENT 'kavrin grants 8'
BEGIN
  DECLARE target VARCHAR(200) DEFAULT CONCAT(QUOTE(account), '@''%''');
  DECLARE is_person BOOLEAN DEFAULT EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE User = account AND Host = '%' AND Role IN ('kavrin_cashier', 'kavrin_operator', 'kavrin_admin', 'kavrin_charge', 'kavrin_ostrel'));
  IF account IS NULL OR account NOT REGEXP '^[A-Za-z0-9_.-]{1,80}$' OR account = 'root' OR (action IN ('add', 'role') AND (new_role IS NULL OR new_role NOT IN ('kavrin_cashier', 'kavrin_operator', 'kavrin_admin', 'kavrin_charge', 'kavrin_ostrel'))) OR (action IN ('add', 'password') AND (pw_hash IS NULL OR pw_hash NOT REGEXP '^[*][0-9A-F]{40}$')) OR action IS NULL OR action NOT IN ('add', 'role', 'password', 'lock', 'unlock') THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: invalid';
  END IF;
  IF action = 'add' AND EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = account AND Host = '%') THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: exists';
  END IF;
  IF action <> 'add' AND NOT is_person THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: unknown';
  END IF;
  IF action = 'add' THEN
    SET @kavrin_account_sql = CONCAT('CREATE USER ', target, ' IDENTIFIED BY PASSWORD ', QUOTE(pw_hash));
  ELSEIF action = 'password' THEN
    SET @kavrin_account_sql = CONCAT('ALTER USER ', target, ' IDENTIFIED BY PASSWORD ', QUOTE(pw_hash));
  ELSEIF action = 'lock' THEN
    SET @kavrin_account_sql = CONCAT('ALTER USER ', target, ' ACCOUNT LOCK');
  ELSEIF action = 'unlock' THEN
    SET @kavrin_account_sql = CONCAT('ALTER USER ', target, ' ACCOUNT UNLOCK');
  ELSE
    SET @kavrin_account_sql = 'DO 0';
  END IF;
  PREPARE s FROM @kavrin_account_sql; EXECUTE s; DEALLOCATE PREPARE s;
  IF action IN ('add', 'role') THEN
    DELETE FROM mysql.roles_mapping WHERE User = account AND Host = '%' AND Role IN ('kavrin_cashier', 'kavrin_operator', 'kavrin_admin', 'kavrin_charge', 'kavrin_ostrel');
    INSERT INTO mysql.roles_mapping (Host, User, Role, Admin_option) VALUES ('%', account, new_role, 'N');
    FLUSH PRIVILEGES;
    SET @kavrin_account_sql = CONCAT('SET DEFAULT ROLE ', new_role, ' FOR ', target);
    PREPARE s FROM @kavrin_account_sql; EXECUTE s; DEALLOCATE PREPARE s;
  END IF;
  SET @kavrin_account_sql = NULL;
END$$

DELIMITER ;
