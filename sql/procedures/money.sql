-- Money: payments and debits at the desk, reversals, the payments import (its record, its batches, the lines
-- that found no subscriber), imported opening balances, the journal's operation names and the amount above which
-- the desk asks before booking. Every balance change writes the balance, the on/off state that follows from it
-- (on while above 0), its journal row in the caller's name and its head-end task, in one transaction. Refusals
-- are codes the client words in Russian (billing/MoneyCalls.cpp); a code may carry the numbers it concerns.
-- Each procedure makes all its checks before its first write, so a refusal leaves a caller's transaction as it was;
-- any other failure takes back the whole transaction, the caller's with it, so that no part of an operation is ever
-- committed. (Not a savepoint: a transaction that has read the server's account tables, as every check of the
-- caller's role does, can take none.)

-- Earlier versions kept the cashier from lowering a balance with triggers on the tables, which no role writes now.
DROP TRIGGER IF EXISTS `access_abons_debit`;
DROP TRIGGER IF EXISTS `access_prihod_rashod_debit`;
DROP FUNCTION IF EXISTS `kavrin_session_is_cashier`;

DELIMITER $$

-- The journal's operation codes: 1 a payment, 2 a charge, 3 a debt reset to 0, 4 the reversal of a row, 5 a
-- debit by hand, 6 an imported opening balance.
CREATE OR REPLACE FUNCTION `kavrin_i_operation_code`(p_amount BIGINT) RETURNS SMALLINT
  DETERMINISTIC NO SQL SQL SECURITY DEFINER
RETURN IF(p_amount < 0, 5, 1)$$

-- Money out is the operator's and the administrator's: a cashier may only take money in.
CREATE OR REPLACE PROCEDURE `kavrin_i_check_debit`(IN p_routine VARCHAR(64), IN p_debit TINYINT)
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_text VARCHAR(128) DEFAULT CONCAT(p_routine, ': denied debit');
  IF p_debit AND kavrin_caller_level() < 2 THEN
    SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1370, MESSAGE_TEXT = v_text;
  END IF;
END$$

-- A refusal of the routine named, with the numbers it concerns.
CREATE OR REPLACE PROCEDURE `kavrin_i_refuse`(IN p_routine VARCHAR(64), IN p_code VARCHAR(32), IN p_numbers VARCHAR(64))
  NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
BEGIN
  DECLARE v_text VARCHAR(160) DEFAULT CONCAT_WS(' ', CONCAT(p_routine, ': ', p_code), p_numbers);
  SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_text;
END$$

-- One subscriber's balance moved by the amount from its stored value (an empty balance counts as 0), the state
-- that follows written, and the task the head-end needs queued: the record while on, all channels off when it
-- was on. The caller writes the journal row. Refused: the subscriber missing, the balance leaving its range,
-- money out by a cashier.
CREATE OR REPLACE PROCEDURE `kavrin_i_change_balance`(IN p_routine VARCHAR(64), IN p_id INT, IN p_amount BIGINT,
                                                     OUT p_after INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_found INT;
  DECLARE v_money BIGINT;
  DECLARE v_was_on TINYINT;
  DECLARE v_slots INT;
  CALL kavrin_i_check_debit(p_routine, p_amount < 0);
  SELECT COUNT(*), COALESCE(MAX(COALESCE(`money`, 0)), 0), COALESCE(MAX(`lock` = 1), 0)
    INTO v_found, v_money, v_was_on FROM `abons` WHERE `Id` = p_id FOR UPDATE;
  IF v_found = 0 THEN CALL kavrin_i_refuse(p_routine, 'unknown', p_id); END IF;
  IF v_money + p_amount NOT BETWEEN -2147483648 AND 2147483647 THEN CALL kavrin_i_refuse(p_routine, 'range', p_id); END IF;
  SET p_after = v_money + p_amount;
  UPDATE `abons` SET `money` = p_after, `lock` = IF(p_after > 0, 1, 0) WHERE `Id` = p_id;
  CALL kavrin_i_queue_state(p_id, v_was_on, v_slots);
END$$

-- A payment (amount above or at 0) or a debit (below 0) at the desk, stamped now. Gives the journal row's
-- number and the balance after it.
CREATE OR REPLACE PROCEDURE `kavrin_money_operation`(IN p_id INT, IN p_amount BIGINT, OUT p_row INT, OUT p_balance INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    RESIGNAL;
  END;
  SET @kavrin_audit_bulk = NULL;
  IF v_own THEN START TRANSACTION; END IF;
  IF p_id IS NULL OR p_amount IS NULL OR p_amount NOT BETWEEN -2147483648 AND 2147483647 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_money_operation: invalid';
  END IF;
  CALL kavrin_i_change_balance('kavrin_money_operation', p_id, p_amount, p_balance);
  INSERT INTO `prihod_rashod` (`id_abona`, `tip_operacii`, `kanals_count`, `summa`, `posle_oplati`, `operator`)
  VALUES (p_id, kavrin_i_operation_code(p_amount), 0, p_amount, p_balance, kavrin_caller());
  SET p_row = LAST_INSERT_ID();
  IF v_own THEN COMMIT; END IF;
END$$

-- "Сторно": a journal row is never edited away; a new row of the opposite amount names it, with the reason.
-- Once per row, never of a reversal. Money may go out, so it is the operator's and the administrator's.
CREATE OR REPLACE PROCEDURE `kavrin_reverse_operation`(IN p_row INT, IN p_reason TEXT, OUT p_reversal INT,
                                                      OUT p_balance INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_found INT;
  DECLARE v_id INT;
  DECLARE v_amount BIGINT;
  DECLARE v_type INT;
  DECLARE v_earlier INT;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    RESIGNAL;
  END;
  SET @kavrin_audit_bulk = NULL;
  IF v_own THEN START TRANSACTION; END IF;
  IF p_row IS NULL OR p_reason IS NULL OR TRIM(p_reason) = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_reverse_operation: invalid';
  END IF;
  CALL kavrin_i_check_debit('kavrin_reverse_operation', 1);
  SELECT COUNT(*), MAX(`id_abona`), MAX(`summa`), MAX(`tip_operacii`) INTO v_found, v_id, v_amount, v_type
    FROM `prihod_rashod` WHERE `nomer_operacii` = p_row FOR UPDATE;
  IF v_found = 0 THEN CALL kavrin_i_refuse('kavrin_reverse_operation', 'missing', p_row); END IF;
  IF v_type = 4 THEN CALL kavrin_i_refuse('kavrin_reverse_operation', 'reversal', p_row); END IF;
  SELECT MAX(`nomer_operacii`) INTO v_earlier FROM `prihod_rashod` WHERE `reverses` = p_row FOR UPDATE;
  IF v_earlier IS NOT NULL THEN CALL kavrin_i_refuse('kavrin_reverse_operation', 'reversed', CONCAT(p_row, ' ', v_earlier)); END IF;
  CALL kavrin_i_change_balance('kavrin_reverse_operation', v_id, -v_amount, p_balance);
  INSERT INTO `prihod_rashod` (`id_abona`, `tip_operacii`, `kanals_count`, `summa`, `posle_oplati`, `reverses`,
                               `reason`, `operator`)
  VALUES (v_id, 4, 0, -v_amount, p_balance, p_row, LEFT(TRIM(p_reason), 255), kavrin_caller());
  SET p_reversal = LAST_INSERT_ID();
  IF v_own THEN COMMIT; END IF;
END$$

-- ---- The payments import --------------------------------------------------------------------------------------
-- A payments file is recorded before its lines are booked, in the name of the person importing it; its batches
-- and its unmatched lines are taken only from that person, while the import is open (until it is finished, at
-- most a day). The record is locked by each batch, so the batches of one import book one after another.

-- Starts the record of an import. A file whose content (SHA-256) booked lines before is refused unless forced;
-- the record says whether it was.
CREATE OR REPLACE PROCEDURE `kavrin_start_payment_import`(IN p_file_name VARCHAR(1000), IN p_file_size BIGINT,
                                                         IN p_sha256 VARCHAR(100), IN p_force TINYINT,
                                                         OUT p_import INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_earlier TINYINT;
  IF p_file_name IS NULL OR CHAR_LENGTH(p_file_name) NOT BETWEEN 1 AND 255 OR p_file_size IS NULL OR p_file_size < 0
     OR p_sha256 IS NULL OR p_sha256 NOT REGEXP '^[0-9a-f]{64}$' OR p_force IS NULL OR p_force NOT IN (0, 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_start_payment_import: invalid';
  END IF;
  SET v_earlier = EXISTS (SELECT 1 FROM `payment_imports` WHERE `sha256` = p_sha256 AND `lines_booked` > 0);
  IF v_earlier AND NOT p_force THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_start_payment_import: loaded';
  END IF;
  INSERT INTO `payment_imports` (`file_name`, `file_size`, `sha256`, `operator`, `forced`)
  VALUES (p_file_name, p_file_size, p_sha256, kavrin_caller(), v_earlier);
  SET p_import = LAST_INSERT_ID();
END$$

-- The caller's own open import, locked until the transaction ends; refused otherwise.
CREATE OR REPLACE PROCEDURE `kavrin_i_open_import`(IN p_routine VARCHAR(64), IN p_import INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_open INT;
  SELECT COUNT(*) INTO v_open FROM `payment_imports`
   WHERE `id` = p_import AND `operator` = kavrin_caller() AND `finished_at` IS NULL
     AND `imported_at` > NOW() - INTERVAL 1 DAY FOR UPDATE;
  IF v_open = 0 THEN CALL kavrin_i_refuse(p_routine, 'import', p_import); END IF;
END$$

-- Whether the bank dates of a set of lines, from the first to the last, are what a bank statement can carry: none
-- before 2000 nor after tomorrow.
CREATE OR REPLACE FUNCTION `kavrin_i_bank_dates`(p_first DATE, p_last DATE) RETURNS TINYINT
  NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
RETURN p_first >= '2000-01-01' AND p_last <= CURDATE() + INTERVAL 1 DAY$$

-- One batch of the import's lines, in file order: a JSON array of [subscriber, amount in kopecks, bank date]
-- (negative amounts are debits). The balances move from their stored values in line order, each line's journal
-- row carries the balance it left and its bank date; the audit rows of the balances and the journal rows are
-- written here, set-based; the import's counts grow by the batch; each subscriber's task is queued with the slot
-- it holds now, inside the transaction that commits the batch. Refused whole: a line that is not of that form, a
-- subscriber missing, a balance leaving its range, a debit by a cashier.
CREATE OR REPLACE PROCEDURE `kavrin_book_payments`(IN p_import INT, IN p_lines LONGTEXT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_lines INT;
  DECLARE v_total BIGINT;
  DECLARE v_bad INT;
  DECLARE v_first_row BIGINT;
  DECLARE v_caller VARCHAR(80) DEFAULT kavrin_caller();
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    CALL kavrin_audit_bulk_end();
    DROP TEMPORARY TABLE IF EXISTS `kavrin_payment_lines`, `kavrin_payment_payers`, `kavrin_task_subjects`;
    RESIGNAL;
  END;
  SET @kavrin_audit_bulk = NULL;
  IF v_own THEN START TRANSACTION; END IF;
  IF p_import IS NULL OR p_lines IS NULL OR NOT JSON_VALID(p_lines) OR JSON_TYPE(p_lines) <> 'ARRAY' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_book_payments: invalid';
  END IF;
  CALL kavrin_i_open_import('kavrin_book_payments', p_import);

  -- The lines, each with the sum of its subscriber's amounts up to it. A value is taken only as written: each is
  -- read as text and as the number or date it should be, and a value that does not read back the same is NULL.
  DROP TEMPORARY TABLE IF EXISTS `kavrin_payment_lines`, `kavrin_payment_payers`, `kavrin_task_subjects`;
  CREATE TEMPORARY TABLE `kavrin_payment_lines` (`seq` INT NOT NULL PRIMARY KEY, `id` BIGINT NULL,
    `amount` BIGINT NULL, `day` DATE NULL, `running` BIGINT NULL) ENGINE=InnoDB;
  INSERT INTO `kavrin_payment_lines` (`seq`, `id`, `amount`, `day`, `running`)
  SELECT v.seq, v.id, v.amount, v.day, SUM(v.amount) OVER (PARTITION BY v.id ORDER BY v.seq)
    FROM (SELECT j.seq, IF(CAST(j.id AS CHAR) = j.id_text, j.id, NULL) AS id,
                 IF(CAST(j.amount AS CHAR) = j.amount_text, j.amount, NULL) AS amount,
                 IF(CAST(j.day AS CHAR) = j.day_text, j.day, NULL) AS day
            FROM JSON_TABLE(p_lines, '$[*]' COLUMNS (seq FOR ORDINALITY,
                   id_text VARCHAR(100) PATH '$[0]', id BIGINT PATH '$[0]',
                   amount_text VARCHAR(100) PATH '$[1]', amount BIGINT PATH '$[1]',
                   day_text VARCHAR(100) PATH '$[2]', day DATE PATH '$[2]')) j) v;
  SELECT COUNT(*), SUM(`amount`), SUM(`id` IS NULL OR `id` NOT BETWEEN -2147483648 AND 2147483647 OR `amount` IS NULL
         OR `amount` NOT BETWEEN -2147483648 AND 2147483647 OR `day` IS NULL) + IF(kavrin_i_bank_dates(MIN(`day`), MAX(`day`)), 0, 1)
    INTO v_lines, v_total, v_bad FROM `kavrin_payment_lines`;
  IF v_lines = 0 THEN SET v_bad = 0; END IF;
  IF v_bad <> 0 OR v_bad IS NULL THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_book_payments: invalid'; END IF;
  CALL kavrin_i_check_debit('kavrin_book_payments', EXISTS (SELECT 1 FROM `kavrin_payment_lines` WHERE `amount` < 0));

  -- The payers, locked, with their balance and state before the batch.
  CREATE TEMPORARY TABLE `kavrin_payment_payers` (`id` INT NOT NULL PRIMARY KEY, `money` BIGINT NOT NULL,
    `was_on` TINYINT NOT NULL, `first_seq` INT NOT NULL, `after` BIGINT NULL) ENGINE=InnoDB;
  INSERT INTO `kavrin_payment_payers` (`id`, `money`, `was_on`, `first_seq`)
  SELECT a.`Id`, COALESCE(a.`money`, 0), a.`lock` = 1, l.first_seq
    FROM `abons` a JOIN (SELECT `id`, MIN(`seq`) AS first_seq FROM `kavrin_payment_lines` GROUP BY `id`) l ON a.`Id` = l.`id`
     FOR UPDATE;
  SELECT MIN(l.`seq`) INTO v_bad FROM `kavrin_payment_lines` l LEFT JOIN `kavrin_payment_payers` p ON p.`id` = l.`id`
   WHERE p.`id` IS NULL;
  IF v_bad IS NOT NULL THEN
    CALL kavrin_i_refuse('kavrin_book_payments', 'unknown', (SELECT `id` FROM `kavrin_payment_lines` WHERE `seq` = v_bad));
  END IF;
  SELECT MIN(l.`seq`) INTO v_bad FROM `kavrin_payment_lines` l JOIN `kavrin_payment_payers` p ON p.`id` = l.`id`
   WHERE p.`money` + l.`running` NOT BETWEEN -2147483648 AND 2147483647;
  IF v_bad IS NOT NULL THEN
    CALL kavrin_i_refuse('kavrin_book_payments', 'range', (SELECT `id` FROM `kavrin_payment_lines` WHERE `seq` = v_bad));
  END IF;
  UPDATE `kavrin_payment_payers` p JOIN (SELECT `id`, SUM(`amount`) AS total FROM `kavrin_payment_lines` GROUP BY `id`) t
      ON t.`id` = p.`id`
     SET p.`after` = p.`money` + t.total;

  CALL kavrin_audit_bulk_begin();
  -- The balances, with their audit rows as the triggers write them (the changed columns of the two, old and new),
  -- made from the rows before they change.
  INSERT INTO `audit` (`account`, `table_name`, `row_key`, `action`, `old_values`, `new_values`)
  SELECT USER(), 'abons', a.`Id`, 'UPDATE',
         CONCAT_WS('; ', IF(CAST(a.`lock` AS BINARY) <=> CAST(IF(p.`after` > 0, 1, 0) AS BINARY), NULL,
                            CONCAT('lock=', IFNULL(a.`lock`, 'NULL'))),
                         IF(CAST(a.`money` AS BINARY) <=> CAST(p.`after` AS BINARY), NULL,
                            CONCAT('money=', IFNULL(a.`money`, 'NULL')))),
         CONCAT_WS('; ', IF(CAST(a.`lock` AS BINARY) <=> CAST(IF(p.`after` > 0, 1, 0) AS BINARY), NULL,
                            CONCAT('lock=', IF(p.`after` > 0, 1, 0))),
                         IF(CAST(a.`money` AS BINARY) <=> CAST(p.`after` AS BINARY), NULL, CONCAT('money=', p.`after`)))
    FROM `kavrin_payment_payers` p JOIN `abons` a ON a.`Id` = p.`id`
   WHERE NOT (CAST(a.`lock` AS BINARY) <=> CAST(IF(p.`after` > 0, 1, 0) AS BINARY)
              AND CAST(a.`money` AS BINARY) <=> CAST(p.`after` AS BINARY))
   ORDER BY p.`first_seq`;
  UPDATE `abons` a JOIN `kavrin_payment_payers` p ON a.`Id` = p.`id`
     SET a.`money` = p.`after`, a.`lock` = IF(p.`after` > 0, 1, 0);

  -- The journal rows in line order, then their audit rows read back from the rows as stored: this import's rows
  -- from the first number this insert took (no other session writes rows of a locked import).
  INSERT INTO `prihod_rashod` (`id_abona`, `tip_operacii`, `kanals_count`, `summa`, `posle_oplati`, `date`,
                               `operator`, `import_id`)
  SELECT l.`id`, kavrin_i_operation_code(l.`amount`), 0, l.`amount`, p.`money` + l.`running`, l.`day`,
         v_caller, p_import
    FROM `kavrin_payment_lines` l JOIN `kavrin_payment_payers` p ON p.`id` = l.`id` ORDER BY l.`seq`;
  SET v_first_row = IF(ROW_COUNT() > 0, LAST_INSERT_ID(), NULL);
  INSERT INTO `audit` (`account`, `table_name`, `row_key`, `action`, `old_values`, `new_values`)
  SELECT USER(), 'prihod_rashod', r.`nomer_operacii`, 'INSERT', NULL,
         CONCAT_WS('; ', CONCAT('nomer_operacii=', r.`nomer_operacii`), CONCAT('id_abona=', r.`id_abona`),
                   CONCAT('tip_operacii=', r.`tip_operacii`), CONCAT('kanals_count=', r.`kanals_count`),
                   CONCAT('summa=', r.`summa`), CONCAT('posle_oplati=', r.`posle_oplati`), CONCAT('date=', r.`date`),
                   CONCAT('operator=', r.`operator`), CONCAT('reverses=', r.`reverses`),
                   CONCAT('reason=', r.`reason`), CONCAT('import_id=', r.`import_id`))
    FROM `prihod_rashod` r WHERE r.`import_id` = p_import AND r.`nomer_operacii` >= v_first_row
   ORDER BY r.`nomer_operacii`;
  UPDATE `payment_imports` SET `lines_booked` = `lines_booked` + v_lines, `total` = `total` + COALESCE(v_total, 0)
   WHERE `id` = p_import;

  -- The head-end's tasks, in the order of the file.
  CREATE TEMPORARY TABLE `kavrin_task_subjects` (`id` INT NOT NULL PRIMARY KEY, `off_too` TINYINT NOT NULL,
    `seq` INT NOT NULL) ENGINE=InnoDB
  SELECT `id`, `was_on` AS `off_too`, `first_seq` AS `seq` FROM `kavrin_payment_payers`;
  CALL kavrin_i_queue_states();

  DROP TEMPORARY TABLE `kavrin_payment_lines`, `kavrin_payment_payers`, `kavrin_task_subjects`;
  CALL kavrin_audit_bulk_end();
  IF v_own THEN COMMIT; END IF;
END$$

-- Lines of the import whose subscriber was not found, kept for a person to assign or drop: a JSON array of
-- [line number, line text, amount in kopecks, bank date].
CREATE OR REPLACE PROCEDURE `kavrin_add_unmatched_payments`(IN p_import INT, IN p_lines LONGTEXT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    DROP TEMPORARY TABLE IF EXISTS `kavrin_unmatched_lines`;
    RESIGNAL;
  END;
  IF v_own THEN START TRANSACTION; END IF;
  IF p_import IS NULL OR p_lines IS NULL OR NOT JSON_VALID(p_lines) OR JSON_TYPE(p_lines) <> 'ARRAY' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_add_unmatched_payments: invalid';
  END IF;
  CALL kavrin_i_open_import('kavrin_add_unmatched_payments', p_import);
  -- Read as the batch's lines are (kavrin_book_payments).
  DROP TEMPORARY TABLE IF EXISTS `kavrin_unmatched_lines`;
  CREATE TEMPORARY TABLE `kavrin_unmatched_lines` (`seq` INT NOT NULL PRIMARY KEY, `line_no` BIGINT NULL,
    `line_text` VARCHAR(2000) NULL, `amount` BIGINT NULL, `day` DATE NULL) ENGINE=InnoDB;
  INSERT INTO `kavrin_unmatched_lines` (`seq`, `line_no`, `line_text`, `amount`, `day`)
  SELECT j.seq, IF(CAST(j.line_no AS CHAR) = j.line_no_text, j.line_no, NULL), j.line_text,
         IF(CAST(j.amount AS CHAR) = j.amount_text, j.amount, NULL), IF(CAST(j.day AS CHAR) = j.day_text, j.day, NULL)
    FROM JSON_TABLE(p_lines, '$[*]' COLUMNS (seq FOR ORDINALITY,
           line_no_text VARCHAR(100) PATH '$[0]', line_no BIGINT PATH '$[0]', line_text VARCHAR(2000) PATH '$[1]',
           amount_text VARCHAR(100) PATH '$[2]', amount BIGINT PATH '$[2]',
           day_text VARCHAR(100) PATH '$[3]', day DATE PATH '$[3]')) j;
  IF EXISTS (SELECT 1 FROM `kavrin_unmatched_lines`
              WHERE `line_no` IS NULL OR `line_no` NOT BETWEEN 1 AND 2147483647 OR `line_text` IS NULL
                 OR CHAR_LENGTH(`line_text`) > 1000 OR `amount` IS NULL OR `amount` NOT BETWEEN -2147483648 AND 2147483647
                 OR `day` IS NULL)
     OR NOT (SELECT kavrin_i_bank_dates(MIN(`day`), MAX(`day`)) FROM `kavrin_unmatched_lines`) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_add_unmatched_payments: invalid';
  END IF;
  INSERT INTO `unmatched_payments` (`import_id`, `line_no`, `line_text`, `amount`, `pay_date`)
  SELECT p_import, `line_no`, `line_text`, `amount`, `day` FROM `kavrin_unmatched_lines` ORDER BY `seq`;
  DROP TEMPORARY TABLE `kavrin_unmatched_lines`;
  IF v_own THEN COMMIT; END IF;
END$$

-- The import is over: nothing more is booked under it.
CREATE OR REPLACE PROCEDURE `kavrin_finish_payment_import`(IN p_import INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    RESIGNAL;
  END;
  IF v_own THEN START TRANSACTION; END IF;
  CALL kavrin_i_open_import('kavrin_finish_payment_import', p_import);
  UPDATE `payment_imports` SET `finished_at` = NOW() WHERE `id` = p_import;
  IF v_own THEN COMMIT; END IF;
END$$

-- An unmatched line booked on the subscriber a person found for it, with the file's bank date and import, once.
CREATE OR REPLACE PROCEDURE `kavrin_assign_unmatched_payment`(IN p_unmatched INT, IN p_id INT, OUT p_row INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_found INT;
  DECLARE v_amount BIGINT;
  DECLARE v_day DATE;
  DECLARE v_import INT;
  DECLARE v_balance INT;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    RESIGNAL;
  END;
  SET @kavrin_audit_bulk = NULL;
  IF v_own THEN START TRANSACTION; END IF;
  IF p_unmatched IS NULL OR p_id IS NULL THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_assign_unmatched_payment: invalid';
  END IF;
  SELECT COUNT(*), MAX(`amount`), MAX(`pay_date`), MAX(`import_id`) INTO v_found, v_amount, v_day, v_import
    FROM `unmatched_payments` WHERE `id` = p_unmatched AND `state` = 0 FOR UPDATE;
  IF v_found = 0 THEN CALL kavrin_i_refuse('kavrin_assign_unmatched_payment', 'settled', p_unmatched); END IF;
  -- Its import's rows are written one session at a time (see kavrin_book_payments).
  SELECT COUNT(*) INTO v_found FROM `payment_imports` WHERE `id` = v_import FOR UPDATE;
  CALL kavrin_i_change_balance('kavrin_assign_unmatched_payment', p_id, v_amount, v_balance);
  INSERT INTO `prihod_rashod` (`id_abona`, `tip_operacii`, `kanals_count`, `summa`, `posle_oplati`, `date`,
                               `operator`, `import_id`)
  VALUES (p_id, kavrin_i_operation_code(v_amount), 0, v_amount, v_balance, COALESCE(v_day, NOW()), kavrin_caller(),
          v_import);
  SET p_row = LAST_INSERT_ID();
  UPDATE `unmatched_payments` SET `state` = 1, `settled_by` = kavrin_caller(), `settled_at` = NOW(),
         `nomer_operacii` = p_row WHERE `id` = p_unmatched;
  IF v_own THEN COMMIT; END IF;
END$$

-- An unmatched line taken off the list without booking it, once.
CREATE OR REPLACE PROCEDURE `kavrin_drop_unmatched_payment`(IN p_unmatched INT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_found INT;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    RESIGNAL;
  END;
  IF v_own THEN START TRANSACTION; END IF;
  SELECT COUNT(*) INTO v_found FROM `unmatched_payments` WHERE `id` = p_unmatched AND `state` = 0 FOR UPDATE;
  IF v_found = 0 THEN CALL kavrin_i_refuse('kavrin_drop_unmatched_payment', 'settled', p_unmatched); END IF;
  UPDATE `unmatched_payments` SET `state` = 2, `settled_by` = kavrin_caller(), `settled_at` = NOW(),
         `nomer_operacii` = NULL WHERE `id` = p_unmatched;
  IF v_own THEN COMMIT; END IF;
END$$

-- ---- The rest of the journal -----------------------------------------------------------------------------------

-- The balance each new subscriber of a subscriber import brought, as a journal row of its own ("Начальный
-- баланс"), so that the journal adds up from the first day: a JSON array of numbers. Only for a subscriber with a
-- balance and no journal row since its number last left the register (a new one), so it cannot be said twice.
CREATE OR REPLACE PROCEDURE `kavrin_journal_opening_balances`(IN p_ids LONGTEXT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    RESIGNAL;
  END;
  SET @kavrin_audit_bulk = NULL;
  IF v_own THEN START TRANSACTION; END IF;
  IF p_ids IS NULL OR NOT JSON_VALID(p_ids) OR JSON_TYPE(p_ids) <> 'ARRAY'
     OR EXISTS (SELECT 1 FROM JSON_TABLE(p_ids, '$[*]' COLUMNS (id_text VARCHAR(100) PATH '$', id INT PATH '$')) j
                 WHERE j.id_text IS NULL OR CAST(j.id AS CHAR) <> j.id_text) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_journal_opening_balances: invalid';
  END IF;
  IF kavrin_caller_level() < 2 THEN
    SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1370, MESSAGE_TEXT = 'kavrin_journal_opening_balances: denied';
  END IF;
  INSERT INTO `prihod_rashod` (`id_abona`, `tip_operacii`, `kanals_count`, `summa`, `posle_oplati`, `operator`)
  SELECT a.`Id`, 6, 0, a.`money`, a.`money`, kavrin_caller()
    FROM `abons` a JOIN (SELECT DISTINCT j.id FROM JSON_TABLE(p_ids, '$[*]' COLUMNS (id INT PATH '$')) j) n ON n.id = a.`Id`
   WHERE a.`money` <> 0
     AND NOT EXISTS (SELECT 1 FROM `prihod_rashod` r WHERE r.`id_abona` = a.`Id` AND r.`date` >=
                     COALESCE((SELECT MAX(d.`deleted_at`) FROM `abons_deleted` d WHERE d.`Id` = a.`Id`), '1000-01-01'))
   ORDER BY a.`Id`;
  IF v_own THEN COMMIT; END IF;
END$$

-- The names of the operation codes, written where the table lacks them or holds others; the journal window calls
-- it on opening. Only what differs is written, so an unchanged table leaves no audit row.
CREATE OR REPLACE PROCEDURE `kavrin_operation_names`()
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_own TINYINT DEFAULT @@in_transaction = 0;
  DECLARE v_error TEXT;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN
    GET DIAGNOSTICS CONDITION 1 v_error = MESSAGE_TEXT;
    IF v_own OR COALESCE(v_error, '') NOT LIKE 'kavrin\_%: %' THEN ROLLBACK; END IF;
    RESIGNAL;
  END;
  SET @kavrin_audit_bulk = NULL;
  IF v_own THEN START TRANSACTION; END IF;
  DROP TEMPORARY TABLE IF EXISTS `kavrin_operation_name_list`;
  CREATE TEMPORARY TABLE `kavrin_operation_name_list` (`id` INT NOT NULL PRIMARY KEY, `name` VARCHAR(40) NOT NULL)
    ENGINE=InnoDB;
  INSERT INTO `kavrin_operation_name_list` VALUES (1, 'Пополнение счёта'), (2, 'Списание средств'),
    (3, 'Обнуление долга'), (4, 'Сторно'), (5, 'Снятие средств'), (6, 'Начальный баланс');
  -- A row that is not one of the list, or a second row of a code.
  DELETE t FROM `tip_operaciy_money` t
   WHERE NOT EXISTS (SELECT 1 FROM `kavrin_operation_name_list` n
                      WHERE n.`id` = t.`Id_operacii` AND CAST(n.`name` AS BINARY) = CAST(t.`name_operacii` AS BINARY))
      OR EXISTS (SELECT 1 FROM (SELECT `Id_operacii`, MIN(`row_id`) AS first_row FROM `tip_operaciy_money`
                                 GROUP BY `Id_operacii`) f
                  WHERE f.`Id_operacii` = t.`Id_operacii` AND f.first_row < t.`row_id`);
  INSERT INTO `tip_operaciy_money` (`Id_operacii`, `name_operacii`)
  SELECT n.`id`, n.`name` FROM `kavrin_operation_name_list` n
   WHERE NOT EXISTS (SELECT 1 FROM `tip_operaciy_money` t WHERE t.`Id_operacii` = n.`id`) ORDER BY n.`id`;
  DROP TEMPORARY TABLE `kavrin_operation_name_list`;
  IF v_own THEN COMMIT; END IF;
END$$

-- The amount above which the money window asks before booking (kopecks; 0: never asks). The administrator's.
CREATE OR REPLACE PROCEDURE `kavrin_set_confirm_limit`(IN p_kopecks BIGINT)
  NOT DETERMINISTIC MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
  IF p_kopecks IS NULL OR p_kopecks NOT BETWEEN 0 AND 2147483647 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_set_confirm_limit: invalid';
  END IF;
  SET @kavrin_audit_bulk = NULL;
  UPDATE `config` SET `confirm_limit` = p_kopecks;
END$$

DELIMITER ;
