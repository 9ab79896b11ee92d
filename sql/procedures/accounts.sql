-- The people's accounts: the list the administrators see, and every change to an account.

-- The people's accounts with their role, for the administrators (who may not read the server's account tables).
CREATE OR REPLACE SQL SECURITY DEFINER VIEW `kavrin_accounts` AS SELECT g.User AS name, m.Role AS role, IF(IFNULL(JSON_VALUE(g.Priv, '$.account_locked'), '0') IN ('1', 'true'), 1, 0) AS locked FROM mysql.global_priv g JOIN mysql.roles_mapping m ON m.User = g.User AND m.Host = g.Host WHERE g.Host = '%' AND m.Role LIKE 'kavrin\\_%';

DELIMITER $$

-- Every change to a person's account, run as the procedure's definer: administrators hold no server-wide
-- account rights (with those they could take over the superuser's account), only the right to call this. An
-- administrator touches only accounts whose only rights are Kavrin roles other than the administrator's (the
-- database superuser also those of administrators); an account with any other right (global, on another
-- database, on a table or routine, another role) is never touched, nor a reserved or system name. It takes
-- only the server's password hashes, makes the role the default of the account's every session, and leaves an
-- audit row naming who changed what (never the hash). The role is given through the server's role table rather
-- than GRANT, which would need the admin option on the role. Its refusals are plain codes the client words in
-- Russian. The comment is the marker the previous version of the client compares before it sets up roles of
-- its own: kept, so that it leaves this version's grants alone.
-- action: 'add' (new_role, pw_hash), 'role' (new_role), 'password' (pw_hash), 'lock', 'unlock'.
CREATE OR REPLACE PROCEDURE `kavrin_account`(IN action VARCHAR(16), IN account VARCHAR(80), IN new_role VARCHAR(64), IN pw_hash VARCHAR(64))
  SQL SECURITY DEFINER COMMENT 'kavrin grants 8'
BEGIN
  DECLARE target VARCHAR(200) DEFAULT CONCAT(QUOTE(account), '@''%''');
  DECLARE superuser BOOLEAN DEFAULT kavrin_caller_level() = 9;
  DECLARE old_role VARCHAR(64) DEFAULT NULL;
  DECLARE old_locked TINYINT DEFAULT NULL;
  IF account IS NULL OR account NOT REGEXP '^[A-Za-z0-9_.-]{1,80}$'
     OR action IS NULL OR action NOT IN ('add', 'role', 'password', 'lock', 'unlock')
     OR (action IN ('add', 'role') AND (new_role IS NULL OR new_role NOT IN ('kavrin_cashier', 'kavrin_operator', 'kavrin_admin', 'kavrin_charge', 'kavrin_ostrel')))
     OR (action IN ('add', 'password') AND (pw_hash IS NULL OR pw_hash NOT REGEXP '^[*][0-9A-F]{40}$')) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: invalid';
  END IF;
  -- The server's own and reserved names, whatever their case.
  IF LOWER(account) IN ('root', 'public', 'none') OR LOWER(account) LIKE 'mariadb.%' OR LOWER(account) LIKE 'mysql.%'
     OR LOWER(account) LIKE 'kavrin\_%' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: reserved';
  END IF;
  IF (new_role = 'kavrin_admin' OR EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE User = account AND Role = 'kavrin_admin'))
     AND NOT superuser THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: admin';
  END IF;
  IF action = 'add' THEN
    IF EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = account) THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: exists';
    END IF;
  ELSE
    SELECT MIN(m.Role) INTO old_role FROM mysql.roles_mapping m
     WHERE m.User = account AND m.Host = '%' AND m.Role IN ('kavrin_cashier', 'kavrin_operator', 'kavrin_admin', 'kavrin_charge', 'kavrin_ostrel');
    IF old_role IS NULL THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: unknown';
    END IF;
    -- Only the account at any host ('%'), holding nothing but its one Kavrin role.
    IF EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = account AND (Host <> '%' OR IFNULL(JSON_VALUE(Priv, '$.access'), 0) <> 0))
       OR EXISTS (SELECT 1 FROM mysql.db WHERE User = account)
       OR EXISTS (SELECT 1 FROM mysql.tables_priv WHERE User = account)
       OR EXISTS (SELECT 1 FROM mysql.columns_priv WHERE User = account)
       OR EXISTS (SELECT 1 FROM mysql.procs_priv WHERE User = account)
       OR EXISTS (SELECT 1 FROM mysql.proxies_priv WHERE User = account)
       OR (SELECT COUNT(*) FROM mysql.roles_mapping WHERE User = account) <> 1 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: protected';
    END IF;
    SELECT IF(IFNULL(JSON_VALUE(Priv, '$.account_locked'), '0') IN ('1', 'true'), 1, 0) INTO old_locked
      FROM mysql.global_priv WHERE User = account AND Host = '%';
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
  INSERT INTO audit (account, table_name, row_key, action, old_values, new_values)
  VALUES (USER(), 'accounts', account, UPPER(action),
          IF(action = 'add', NULL, CONCAT_WS('; ', CONCAT('role=', old_role), CONCAT('locked=', old_locked))),
          CASE action WHEN 'add' THEN CONCAT('role=', new_role) WHEN 'role' THEN CONCAT('role=', new_role)
                      WHEN 'password' THEN 'password=changed' WHEN 'lock' THEN 'locked=1' ELSE 'locked=0' END);
END$$

DELIMITER ;
